#pragma once
#include <string>

#include "book/Globals.h"
#include "book/PublicationRecord.h"

namespace quillory {

// The package file: an Open eBook 1.0.1 package document (Dublin Core metadata,
// manifest, spine, guide) written as UTF-8 with a byte-order mark and CR LF line ends.

// The namespaces of the dc-metadata element.
inline constexpr const char* kDublinCoreNamespace = "http://purl.org/dc/elements/1.0/";
inline constexpr const char* kOebPackageNamespace = "http://openebook.org/namespaces/oeb-package/1.0/";

// The package file's text (8-bit, one line per element, each ended by CR LF). Values of
// the record are escaped for XML: a "&" that begins no reference, "<" and ">" everywhere,
// and a double quote in attribute values. createToc is the Documents page's "Create a
// Table of Contents page." box; the globals give the work folder (cover files present),
// PersonalizeEbook and ExLibrisImageShown.
std::string PackageFileText(const PublicationRecord& info, const Globals& globals, bool createToc);

// Writes PackageFileText to WorkFolder + PackageFileName, replacing an earlier file.
// Nothing is written when the work folder does not exist.
void WritePackageFile(const PublicationRecord& info, const Globals& globals, bool createToc);


}  // namespace quillory
