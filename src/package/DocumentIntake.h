#pragma once
// The documents of a new e-book: which files it takes and how a chosen selection joins
// the list of documents.
#include <functional>
#include <string>
#include <vector>

#include "book/Verdict.h"
#include "text/StringList.h"

namespace quillory {

// The endings of the documents a new e-book takes (any letter case), as listed to users:
// ".htm .html .txt .xhtml .xml".
inline constexpr const char* kDocumentEndings[] = {".htm", ".html", ".txt", ".xhtml", ".xml"};
std::string DocumentEndingsText();
// Does the file name end with one of kDocumentEndings?
bool IsDocumentName(const std::string& name);

// What becomes of a selection of documents (full paths, in the order chosen) added to
// the names already listed.
struct DocumentIntake {
    // Refused when a file is neither ANSI nor UTF-8 (with or without a byte-order mark),
    // or is no text at all: the whole selection then stays out, the reason names each
    // such file and its encoding.
    Verdict Encodings;
    // The names to list after the listed ones, in order. The wizard's own "toc.xhtml"
    // stays out (any case), and a name listed already, or earlier in the selection,
    // stays once. Names that differ only in letter case name two files: both are listed,
    // and each becomes a page of its own.
    StringList Added;
};
DocumentIntake TakeDocuments(const StringList& listed, const std::vector<std::string>& chosenPaths);

// Every listed document must lie in the source folder (a document deleted, or listed from
// the folder of an earlier Add, is not found there): refused naming each one that is not.
// The Documents page does not go on, and the assembly run does not start, while any is missing.
Verdict CheckListedDocuments(const StringList& listed, const std::string& sourceFolder);
// The same with present telling whether a document is there (among the files copied so
// far, once the assembly run has copied them).
Verdict CheckListedDocuments(const StringList& listed, const std::string& sourceFolder,
                             const std::function<bool(const std::string&)>& present);

}  // namespace quillory
