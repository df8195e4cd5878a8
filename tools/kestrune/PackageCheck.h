#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "KestruneLog.h"

namespace quillory::kestrune {

// What the package says about the book, taken from its Dublin Core metadata and its
// guide, as UTF-8 texts (empty when the package has none).
struct PackageMetadata {
    std::string title;
    std::vector<std::string> authors;   // dc:Creator entries with role "aut", in order
    std::string authorSort;             // file-as of the first of them
    std::string bookProducer;           // dc:Contributor with role "bkp"
    std::string language;
    std::string publisher;
    std::string publicationDate;        // YYYY, YYYY-MM or YYYY-MM-DD
    std::vector<std::string> subjects;
    std::string description;
    std::string isbn;                   // dc:Identifier with the scheme "ISBN"
    std::string coverFile;              // full path of the "other.ms-thumbimage-standard" picture
};

// The outcome of checking a package file and the files it names.
struct PackageCheck {
    std::vector<Problem> problems;      // in the order found
    PackageMetadata metadata;
    int documents = 0;                  // manifest items of type text/x-oeb1-document
    int pictures = 0;                   // image/jpeg, image/png, image/gif
    int styleSheets = 0;                // text/css

    int ErrorCount() const;
    int WarningCount() const;
};

// The six media types a package may name.
bool IsKnownMediaType(const std::string& mediaType);

// Checks the package file at packagePath (UTF-8 path) and every file its manifest
// names: the package must be well-formed UTF-8 XML with a package root, a unique
// identifier that names a dc:Identifier, a title, a manifest of plain file names that
// exist beside it with known media types (pictures must start like their type), a
// spine of OEB documents and a guide that points into the manifest. OEB documents are
// parsed too: markup faults and links to local files outside the manifest are
// warnings. Nothing is fetched from the network and no external DTD is read.
PackageCheck CheckPackage(const std::string& packagePath);

// The first n bytes of a file (fewer when it is shorter; empty when it cannot be read).
std::string ReadFileHead(const std::string& path, std::size_t n);

}  // namespace quillory::kestrune
