#pragma once
#include <string>

#include "book/Globals.h"
#include "book/PublicationRecord.h"

namespace quillory {

// What an import answers: whether the package was accepted, and the warning the window
// shows (in a warning box with an OK button) when it was refused; an empty warning means
// no box.
struct ImportResult {
    bool Accepted = false;
    std::string Warning;
};

// Reads the package file at path into the record: PackageFileName, BaseName,
// LitFileName, Title (entities decoded) and ManifestFiles (the items' hrefs, decoded, in
// reverse file order), after copying the package file into the work folder. Refuses a
// missing file (no warning), a file in UTF-16 or UTF-32, an empty manifest, entries that
// are not files of a supported kind (.css .xhtml .xml .gif .jpg .jpeg .png) in the
// package's folder or a folder below it (NameInSourceFolder: no "..", whole path or
// backslash), entries missing from the source folder, entries that are symbolic links to files
// outside it, and a hidden package file (IsHiddenName). The source folder is the
// package's folder, which the caller has made globals.SourceFolder (see
// ChoosePackageFile).
ImportResult ImportPackageFile(PublicationRecord& info, const Globals& globals, const std::string& path);

// Browse on the Source page after the user chose path: SourceFolder becomes the file's
// folder, the package is imported and, when accepted, its files are copied into the work
// folder (CollectSources). The edit box then shows SourceFolder + PackageFileName.
ImportResult ChoosePackageFile(PublicationRecord& info, Globals& globals, const std::string& path);

}  // namespace quillory
