#pragma once
// The steps of a publication in words: the Publishing page shows them and quillory-publish
// prints them, one text for both.
#include <string>

namespace quillory {

// Before the run (the command line reads its documents and makes its pictures then; the
// window has done both on its pages).
inline constexpr const char* kReadingStep = "Reading the documents";
inline constexpr const char* kPicturesStep = "Making the pictures";
// The assembly run of a new e-book.
inline constexpr const char* kCollectingStep = "Collecting the documents and the files they link to";
// "Converting 3 of 66: intro.html"; document is the 8-bit name as the book lists it.
std::string ConvertingStep(int number, int count, const std::string& document);
// The publication run.
inline constexpr const char* kCompilingStep = "Compiling the ebook";
inline constexpr const char* kEpubStep = "Making the EPUB copy";
inline constexpr const char* kSavingStep = "Saving the ebook";
// After saving: the book lies in the book folder.
inline constexpr const char* kProofStep = "Reading the ebook back to check its words";

// One step as the run tells it.
struct RunStep {
    std::string Text;  // what the run does now, from the texts above
    // While converting: the page's number and the count of pages (0 otherwise).
    int Number = 0;
    int Count = 0;
    // The book lies in the book folder: a stop asked for from now on no longer applies,
    // and the run ends as published.
    bool BookSaved = false;
};

}  // namespace quillory
