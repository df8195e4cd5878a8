#pragma once
#include <functional>
#include <string>

#include "book/Globals.h"
#include "book/PublicationRecord.h"
#include "frontmatter/CoverImages.h"
#include "frontmatter/Pictures.h"
#include "text/StringList.h"

namespace quillory {

// What the assembly run is told besides the record and the globals (the globals carry
// PersonalizeEbook, ExLibrisImageShown and ExLibrisImageSource).
struct AssemblyInput {
    StringList DocumentList;        // the book's documents (file names), in reading order
    bool CreateToc = true;          // a table of contents page is made
    std::string ExLibrisImageJpeg;  // JPEG bytes of the Ex Libris picture (ExLibrisPreviewJpeg)
    // The covers' background colours: a cover that was not chosen is made on them with the
    // title and the author.
    RgbColor DesktopCoverBackground = kWhite;
    RgbColor PocketPCCoverBackground = kWhite;
    CoverLettering Lettering;  // sets title and author on such a cover (the window's font)
    // Called before each page is converted with its number, the count and its name
    // (optional).
    std::function<void(int number, int count, const std::string& document)> Converting;
};

// What an assembly run has to tell the author after the publication, as "page: target"
// lines in the order found.
struct AssemblyNotes {
    StringList MissingFiles;  // files the pages name in the source folder (or below it) that are not there
    StringList OutsideLinks;  // references to files outside the source folder, left out of the book
};

// The assembly run of a new e-book: discovers and copies the book's files, numbers the
// table-of-contents titles, converts every HTML and text page to "<old name>.xhtml"
// (BuildRenameList: a name unique without regard to letter case),
// carries the new names through the pages and the record, assigns manifest identifiers
// and writes the package file, "toc.xhtml" and "Ex Libris.xhtml" into the work folder.
// A cover that was not chosen is made with the title and the author (WriteTitleCovers).
// A file that cannot be read or written throws PlatformError and ends the run. Answers
// what the author should hear of files the book could not take.
AssemblyNotes AssemblePackage(PublicationRecord& info, const Globals& globals, const AssemblyInput& input);

// The rename rules of a manifest: "name=name.xhtml" for every .htm, .html and plain text
// entry (IsConvertedDocumentName),
// plus "toc.htm=toc.xhtml" and "toc.html=toc.xhtml" when there is at least one, sorted in
// the program's collation. The new names are unique without regard to letter case: of
// two entries whose names differ only in letter case ("FAQ.html", "faq.html") the later
// in manifest order becomes "name-2.xhtml" ("faq.html-2.xhtml"; the next free number when
// that is taken too).
StringList BuildRenameList(const StringList& manifestFiles);

// Converts every .htm, .html and plain text page of info.ManifestFiles in the work folder
// into its new XHTML file (named by the rules), applying the rules to the page, and
// deletes the original. A name without an extension is renamed in no page's text: as a
// bare word it may be any word of the author's. The page title is the entry's table-of-contents title. converting, when
// set, is called before each page with its number, the count of pages and its name. References to
// files outside the source folder are left out of the pages (DropOutsideReferences);
// outsideLinks, when given, receives them.
void ConvertDocuments(PublicationRecord& info, const Globals& globals, const StringList& renameList,
                      const std::function<void(int number, int count, const std::string& document)>& converting = {},
                      StringList* outsideLinks = nullptr);

// Fills info.ItemIds: "document_N" for the .xhtml entries of ManifestFiles that are spine
// documents, "pagelet_N" for the others, each numbered from 1 in manifest order.
void AssignItemIds(PublicationRecord& info);

}  // namespace quillory
