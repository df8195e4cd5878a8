#pragma once
#include <string>

#include "app/Globals.h"
#include "app/PackageFileInfo.h"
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
// listed pages always stay.
std::string DiscoverLinkedFiles(const std::string& spineText, const std::string& sourceFolder,
                                bool createToc);

// Fills info.SpineDocuments from the Documents page's list: every entry but "toc.xhtml"
// (any letter case), in order.
void FillSpineDocuments(TPackageFileInfo& info, const StringList& documentList);

// Copies every file of info.ManifestFiles from the source folder into the work folder;
// names whose source file is missing leave the list.
void CollectSources(TPackageFileInfo& info, const Globals& globals);

// The named anchors of the page at path as "page#anchor" lines, in order of first
// appearance, each name once (ignoring case). Only name="..." attributes of tags that
// begin with "<a" count. Anchor names holding "=" are left out: they could not be told
// apart from their values in the table of contents' name=value lists. Names holding a
// line break are left out too: the list travels as lines. Empty for a missing file.
std::string ListNamedAnchors(const std::string& path);

// Is name a bare file name (no "/", backslash, ":" or "..")?
bool IsPlainFileName(const std::string& name);

// Does name, put after a folder, name a file directly inside it? Not empty, not "." or
// "..", no "/", backslash or null character. Looser than IsPlainFileName: "Wait...htm"
// and "a:b.htm" stay in the folder.
bool StaysInFolder(const std::string& name);

}  // namespace quillory
