#pragma once
// quillory-publish --json: the run's outcome as one JSON object on one line.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "publish/BookCounts.h"

namespace quillory::cli {

// A warning or note and the document it is about (empty when it is about the whole book).
struct Remark {
    std::string Document;
    std::string Text;
};

// What a run did, in UTF-8 (paths as on disk). Empty texts are written as null.
struct RunReport {
    int Status = 0;
    std::string Message;  // why the run failed or was refused; empty on success
    std::string Title, Author;
    std::string BookFolder, Book, Package, Epub;  // Epub only when the copy was saved
    std::optional<BookCounts> Counts;           // once the book is published
    std::vector<Remark> Warnings, Notes;
    // The word proof's figures by name ("complete": 1 when every word arrived); none: the
    // run has no proof ("proof": null).
    std::vector<std::pair<std::string, double>> ProofFigures;
    std::string ProofText;  // the proof's sentence, as the Finished page shows it
    double Seconds = 0;
};

// The exit status in one word ("published", "failed", "refused", "interrupted") and
// what it means.
std::string StatusWord(int status);
std::string StatusMeaning(int status);

// The report as a JSON object on one line, without a line end.
std::string JsonOutcome(const RunReport& report);

}  // namespace quillory::cli
