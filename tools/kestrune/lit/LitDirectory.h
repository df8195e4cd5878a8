#pragma once
// The container of a LIT book: the headers, the directory of named streams (listing
// chunks AOLL, an index chunk AOLI when there are several listing chunks, the count
// chunk) and the pieces in front of the section-0 data.
#include <cstdint>
#include <string>
#include <vector>

namespace quillory::kestrune::lit {

struct DirectoryEntry {
    std::string name;  // "/data/ch1/content"; folders end with "/"
    std::uint64_t section = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

inline constexpr std::uint32_t kDirectoryChunkSize = 0x2000;

// Everything in front of the section-0 data, for these entries (sorted here, the root
// entry "/" added) and section-0 data of section0Size bytes.
std::string ContainerHead(std::vector<DirectoryEntry> entries, std::uint64_t section0Size, std::uint32_t timestamp);

// The directory chunks alone (piece 1 without its IFCM header), for tests and the head.
struct DirectoryChunks {
    std::vector<std::string> listing;  // AOLL chunks, kDirectoryChunkSize bytes each
    std::vector<std::uint32_t> counts; // entries per listing chunk
    std::string index;                 // the AOLI chunk, empty with one listing chunk
};
DirectoryChunks BuildDirectoryChunks(const std::vector<DirectoryEntry>& sortedEntries);

}  // namespace quillory::kestrune::lit
