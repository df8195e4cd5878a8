#pragma once
// A LIT book written back as an Open eBook package: the package document, each page as
// XHTML, style sheets and pictures byte for byte, under the file names the book holds.
#include <string>

#include "LitReader.h"

namespace quillory::kestrune::lit {

struct UnpackResult {
    bool ok = false;
    std::string message;  // what was written, or what went wrong: a full sentence
    std::string packagePath;
};

// Reads the book at litPath and writes it into folder (made when missing; refused when it
// holds anything, so nothing of the author's is overwritten). The package document is
// named after the book: "Book.lit" gives "Book.opf".
UnpackResult UnpackLitBook(const std::string& litPath, const std::string& folder, const LitReadLimits& limits = {});

}  // namespace quillory::kestrune::lit
