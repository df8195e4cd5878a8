#pragma once
#include <string>

#include "book/Globals.h"
#include "book/PackageFileInfo.h"
#include "text/StringList.h"

namespace quillory {

// Finding the files a book is made of. Name lists travel as text: one file name per
// line, every line ended by CR LF. Names are relative to the (flat) source and work
// folders and used exactly as the pages write them.

// The sorted list of the spine pages and of every file they link to, one level deep:
// pages (<a href="...">: .htm .html .txt .xml .xhtml), images (<img src="...">: .gif .jpg
// .png) and style sheets (<link href="...">: .css). Targets that are not plain file names
// (web addresses, other folders) or that hold a line break stay out. Sorted in the
// program's collation, exact repeats removed. With createToc, pages found through links
// whose names contain "toc." are dropped (the generated "toc.xhtml" stands in for them);
// listed pages always stay. Link targets are read as markup writes them ("&amp;" is
// "&"). Two existing files whose names differ only in letter case throw PlatformError
// naming both (CaseClashMessage).
std::string DiscoverLinkedFiles(const std::string& spineText, const std::string& sourceFolder,
                                bool createToc);

// The message that refuses the second of two names that differ only in letter case.
std::string CaseClashMessage(const std::string& first, const std::string& second);

// Copies every file of info.ManifestFiles from the source folder into the work folder;
// names whose source file is missing leave the list. A file that is a symbolic link to
// somewhere outside the source folder (OutsideLinkMessage) or a copy that fails throws
// PlatformError naming it.
void CollectSources(TPackageFileInfo& info, const Globals& globals);

// The message that refuses name in folder, a symbolic link that leads out of the folder.
std::string OutsideLinkMessage(const std::string& name, const std::string& folder);

// The named anchors of a page (ListNamedAnchors) are read in markup/TagScan.h; the
// spine is filled from the Documents page's list in book/PackageFileInfo.h.

// Is name a bare file name (no "/", backslash, ":" or "..")?
bool IsPlainFileName(const std::string& name);

// Does name, put after a folder, name a file directly inside it? Not empty, not "." or
// "..", no "/", backslash or null character. Looser than IsPlainFileName: "Wait...htm"
// and "a:b.htm" stay in the folder.
bool StaysInFolder(const std::string& name);

}  // namespace quillory
