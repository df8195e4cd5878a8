#pragma once
// The container of a LIT book, apart from what the book holds: the named streams of
// section 0, the pages' text gathered for the LZX-compressed section 1, the sealed
// storage with its encrypted section 3, the data spaces that describe the sections, and
// the file itself (headers, directory, then the section-0 data).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "LitDirectory.h"
#include "Lzx.h"

namespace quillory::kestrune::lit {

// What the container cannot do, as a full sentence for the user.
class ContainerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ContainerWriter {
public:
    explicit ContainerWriter(LzxMode lzx) : lzx_(lzx) {}

    void AddFolder(const std::string& name);
    // A stream of section 0; an empty one is listed without data.
    void AddStream(const std::string& name, std::string data);

    // Appends text to the compressed section and lists it under name; returns the
    // offset where it starts. CompressedSize tells how much the section holds so far.
    std::uint64_t AppendCompressed(const std::string& name, const std::string& text);
    std::uint64_t CompressedSize() const { return compressed_.size(); }
    // Room for about this much text in the compressed section, taken before the first
    // page comes, so that the section is not copied as it grows.
    void ReserveCompressed(std::uint64_t bytes);

    // The sealed storage: the seal made of the final /meta, the validation stream in the
    // encrypted section, and the format's version stream.
    void Seal(const std::string& meta);

    // Adds the data spaces and writes the whole file at outputPath; returns its size.
    // Throws ContainerError when the book does not fit the format or cannot be written.
    std::uint64_t Write(const std::string& outputPath, std::uint32_t timestamp);

private:
    void AddDataSpaces();
    void AddCompressedSection(const std::string& root, const std::string& lzxControl);
    void AddUnusedSection(const std::string& root, const std::string& lzxControl);
    void AddEncryptedSection(const std::string& root);

    LzxMode lzx_;
    std::string compressed_;                 // section 1 before compression
    std::vector<DirectoryEntry> compressedEntries_, encryptedEntries_;
    std::string validation_;                 // section 3
    std::vector<DirectoryEntry> entries_;    // section 0 and folders
    std::vector<std::string> section0_;
    std::uint64_t section0Size_ = 0;
};

}  // namespace quillory::kestrune::lit
