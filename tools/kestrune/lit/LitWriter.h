#pragma once
// The LIT book as a whole: reads an Open eBook package, encodes its pages, keeps its
// style sheets and pictures as they are, and lays out the manifest, /meta, page-break
// and anchor tables, the storage streams and the container.
#include <cstdint>
#include <optional>
#include <string>
#include <set>

#include "Lzx.h"

namespace quillory::kestrune::lit {

struct LitBookOptions {
    LzxMode lzx = LzxMode::Compressed;
    std::optional<std::uint32_t> timestamp;  // written into the header; none: now
};

struct LitBookResult {
    bool ok = false;
    std::string file;     // the file a failure is about (the package's or a document's name)
    std::string message;  // what went wrong, a full sentence
    std::uint64_t bytes = 0;
    int pages = 0;
};

// Encodes the package at packagePath (which passed the package check) into a LIT book
// written at outputPath. On failure outputPath may hold a partial file: the caller
// writes to a temporary name and renames only a book that came out whole.
LitBookResult WriteLitBook(const std::string& packagePath, const std::string& outputPath, const LitBookOptions& options);

// The internal id for a package id: lower-case ASCII letters, digits and "_", at most
// 20 characters, never empty; taken is the set of ids given out so far.
std::string InternalId(const std::string& packageId, const std::set<std::string>& taken);

}  // namespace quillory::kestrune::lit
