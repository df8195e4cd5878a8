#pragma once
#include <string>

#include "book/Globals.h"
#include "book/PublicationRecord.h"
#include "text/StringList.h"

namespace quillory {

// Finding the files a book is made of. Name lists travel as text: one file name per
// line, every line ended by CR LF. Names are relative to the source and work folders:
// a file in a folder below them is named with its path ("images/map.png"), in the book
// too.

// The sorted list of the spine pages and of every file they link to, one level deep:
// pages (<a href="...">: .htm .html .txt .xml .xhtml), images (<img src="...">: .gif .jpg
// .png), style sheets (<link href="...">: .css) and the pictures those style sheets use
// (url(...), named from the sheet's folder). The pages found through links bring their
// own images and style sheets too, but their links to further pages are not followed.
// Every name lies in the source folder or in folders below it (NameInSourceFolder).
// Targets elsewhere (web addresses, folders above or
// beside the source folder, whole paths) or holding a line break stay out. Sorted in
// the program's collation, exact repeats removed; names that differ only in letter case
// are two files and both stay. With createToc, pages found through links whose names
// contain "toc." are dropped (the generated "toc.xhtml" stands in for them); listed
// pages always stay. Link targets are read as markup writes them ("&amp;" is "&").
// missing, when given, receives "page: target" for each target of the list whose file
// is not in the source folder.
std::string DiscoverLinkedFiles(const std::string& spineText, const std::string& sourceFolder,
                                bool createToc, StringList* missing = nullptr);

// The name, relative to the source folder, of the file that target (a link as a page
// writes it, without its "#" part) names from the page (a name relative to the source
// folder): "./" and "dir/.." steps are taken, "/" separates folders. Empty when the
// target leaves the source folder, is a whole path or an address with a scheme or a
// drive (it holds ":"), holds a backslash or line break, or has an empty step ("a//b").
std::string NameInSourceFolder(const std::string& page, const std::string& target);

// Does target, linked from page, name a file outside the source folder: a "file:"
// address, a whole path ("/x", "\\x", "c:x"), or a relative path that climbs above the
// source folder? Web and other addresses with a scheme do not.
bool LeadsOutsideSourceFolder(const std::string& page, const std::string& target);

// Nothing outside the source folder enters a book: in a converted page (pageName names
// it in the source folder) a link (<a href>) to a file there loses its target and keeps
// its words, a picture (<img src>) leaves its alternative text, a style sheet (<link
// href>) goes. notes receives "page: target" for each.
void DropOutsideReferences(std::string& page, const std::string& pageName, StringList& notes);

// Copies every file of info.ManifestFiles from the source folder into the work folder;
// names whose source file is missing leave the list. A file that is a symbolic link to
// somewhere outside the source folder (OutsideLinkMessage) or a copy that fails throws
// PlatformError naming it.
void CollectSources(PublicationRecord& info, const Globals& globals);

// The message that refuses name in folder, a symbolic link that leads out of the folder.
std::string OutsideLinkMessage(const std::string& name, const std::string& folder);

// The named anchors of a page (ListNamedAnchors) are read in markup/TagScan.h; the
// spine is filled from the Documents page's list in book/PublicationRecord.h.

// Is name a bare file name (no "/", backslash, ":" or "..")?
bool IsPlainFileName(const std::string& name);

// Does name, put after a folder, name a file directly inside it? Not empty, not "." or
// "..", no "/", backslash or null character. Looser than IsPlainFileName: "Wait...htm"
// and "a:b.htm" stay in the folder.
bool StaysInFolder(const std::string& name);

}  // namespace quillory
