#pragma once
// The LIT book as a whole: reads an Open eBook package, encodes its pages, keeps its
// style sheets and pictures as they are, and lays out the manifest, /meta, page-break
// and anchor tables, the storage streams and the container.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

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

// Gives out the internal ids of package ids: lower-case ASCII letters, digits and "_",
// a stem of at most 20 characters (then "_2", "_3", ... when the stem is given out
// already), never empty, never twice. Each id costs about the same, however many share
// a stem.
class InternalIds {
public:
    std::string Next(const std::string& packageId);

private:
    std::unordered_set<std::string> taken_;
    std::unordered_map<std::string, unsigned> nextSuffix_;  // stem -> the suffix to try next
};

}  // namespace quillory::kestrune::lit
