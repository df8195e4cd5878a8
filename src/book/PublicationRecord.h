#pragma once
// The book's state (src/book): the publication record the wizard fills in.
#include <string>

#include "text/StringList.h"

namespace quillory {

// The one publication record: what the pages capture and the publication run reads.
// Texts are 8-bit; the lists are ordered, unsorted and may hold duplicates; the
// name=value lists are looked up by name ignoring ASCII case.
struct PublicationRecord {
    std::string AuthorFirstName;   // trimmed
    std::string AuthorLastName;    // trimmed
    std::string Coverage;          // as typed
    std::string Description;       // as typed
    std::string DocType;           // e.g. "Manuscript.Novel"
    std::string IdentifierValue;   // trimmed, or 24 generated digits
    std::string IdentifierScheme;  // "ISBN", "DOI"... or "Quillory"
    std::string BaseName;          // e-book file name without extension
    std::string LitFileName;       // BaseName + ".lit"
    StringList ManifestFiles;      // file names relative to the work folder
    StringList ItemIds;            // file name=manifest item id
    std::string PackageFileName;   // BaseName + ".opf"
    std::string PublicationDate;   // YYYY-MM-DD
    std::string Language;          // e.g. "en-us"
    StringList SpineDocuments;     // document file names in reading order
    StringList Subjects;           // ticked subject names in list order
    std::string Title;             // trimmed
    StringList TocTargets;         // table-of-contents entry targets in order
    StringList TocIncluded;        // target=True / target=False
    StringList TocTitles;          // target=title
    StringList TocDescriptions;    // target=description
};

// Fills info.SpineDocuments from the Documents page's list: every entry but "toc.xhtml"
// (any letter case), in order.
void FillSpineDocuments(PublicationRecord& info, const StringList& documentList);

}  // namespace quillory
