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
// ".htm .html .txt .xhtml .xml". A document whose name has no extension at all (a
// licence text "GPL-3", "COPYING") is taken too, as plain text.
inline constexpr const char* kDocumentEndings[] = {".htm", ".html", ".txt", ".xhtml", ".xml"};
std::string DocumentEndingsText();
// The documents a new e-book takes, as told to users:
// ".htm .html .txt .xhtml .xml, or plain text without an extension".
std::string DocumentKindsText();
// Does the file name end with one of kDocumentEndings, or have no extension?
bool IsDocumentName(const std::string& name);
// Is the document plain text (.txt, or no extension in its last path step)?
bool IsTextDocumentName(const std::string& name);
// Does the assembly run convert the document into a page of its own (.htm, .html and
// the plain texts)?
bool IsConvertedDocumentName(const std::string& name);
// Refused, naming the path and the kinds, when the file is not a document a new e-book takes.
Verdict CheckDocumentKind(const std::string& path);

// What becomes of a selection of documents (full paths, in the order chosen) added to
// the names already listed.
struct DocumentIntake {
    // Refused when a file is not a document (IsDocumentName): the whole selection then
    // stays out, the reason names each such file and the kinds taken.
    Verdict Kinds;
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
