#include "LitDirectory.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "LitBytes.h"

namespace quillory::kestrune::lit {

namespace {

constexpr std::uint32_t kCountChunkSize = 0x200;
constexpr std::uint32_t kQuickRefDensity = 5;  // one quick reference per five entries
constexpr std::size_t kListingHeader = 48;

std::string LowerAscii(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string EntryBytes(const DirectoryEntry& e) {
    std::string out;
    PutEncInt(out, e.name.size());
    out += e.name;
    PutEncInt(out, e.section);
    PutEncInt(out, e.offset);
    PutEncInt(out, e.size);
    return out;
}

std::string ListingChunk(const std::string& entries, const std::vector<std::uint16_t>& quickRefs, std::uint32_t count,
                         std::uint64_t number, std::uint64_t previous, std::uint64_t next, std::uint64_t before) {
    std::string chunk = "AOLL";
    PutU32(chunk, static_cast<std::uint32_t>(kDirectoryChunkSize - 50 - entries.size()));
    PutU64(chunk, number);
    PutU64(chunk, previous);
    PutU64(chunk, next);
    PutU64(chunk, before);
    PutU64(chunk, 1);
    chunk += entries;
    std::string tail;
    for (auto it = quickRefs.rbegin(); it != quickRefs.rend(); ++it) PutU16(tail, *it);
    PutU16(tail, static_cast<std::uint16_t>(count));
    chunk.append(kDirectoryChunkSize - chunk.size() - tail.size(), '\0');
    chunk += tail;
    return chunk;
}

}  // namespace

DirectoryChunks BuildDirectoryChunks(const std::vector<DirectoryEntry>& entries) {
    DirectoryChunks out;
    struct Pending {
        std::string bytes;
        std::vector<std::uint16_t> quickRefs;
        std::uint32_t count = 0;
        std::string firstName;
    };
    std::vector<Pending> chunks(1);
    for (const DirectoryEntry& e : entries) {
        const std::string bytes = EntryBytes(e);
        if (bytes.size() + kListingHeader + 2 + 2 * 2 > kDirectoryChunkSize)
            throw std::length_error("The file name \"" + e.name + "\" is too long for the book's directory.");
        Pending* cur = &chunks.back();
        const std::size_t refsWithNext = cur->quickRefs.size() + (cur->count % kQuickRefDensity == 0 ? 1 : 0);
        if (cur->count > 0 && kListingHeader + cur->bytes.size() + bytes.size() + 2 * refsWithNext + 2 > kDirectoryChunkSize) {
            chunks.emplace_back();
            cur = &chunks.back();
        }
        if (cur->count % kQuickRefDensity == 0) cur->quickRefs.push_back(static_cast<std::uint16_t>(cur->bytes.size()));
        if (cur->count == 0) cur->firstName = e.name;
        cur->bytes += bytes;
        ++cur->count;
    }
    std::uint64_t before = 0;
    const std::uint64_t last = chunks.size() - 1;
    std::string indexEntries;
    for (std::uint64_t i = 0; i < chunks.size(); ++i) {
        const Pending& c = chunks[i];
        out.listing.push_back(ListingChunk(c.bytes, c.quickRefs, c.count, i, i == 0 ? kNone64 : i - 1,
                                           i == last ? kNone64 : i + 1, before));
        out.counts.push_back(c.count);
        before += c.count;
        PutEncInt(indexEntries, c.firstName.size());
        indexEntries += c.firstName;
        PutEncInt(indexEntries, i);
    }
    if (chunks.size() > 1) {
        if (indexEntries.size() + 16 + 2 > kDirectoryChunkSize)
            throw std::length_error("The book has too many files for its directory.");
        std::string index = "AOLI";
        PutU32(index, static_cast<std::uint32_t>(kDirectoryChunkSize - 16 - indexEntries.size()));
        PutU64(index, chunks.size());
        index += indexEntries;
        index.append(kDirectoryChunkSize - 2 - index.size(), '\0');
        PutU16(index, static_cast<std::uint16_t>(chunks.size()));
        out.index = std::move(index);
    }
    return out;
}

std::string ContainerHead(std::vector<DirectoryEntry> entries, std::uint64_t section0Size, std::uint32_t timestamp) {
    // The root's fixed values, as every LIT file carries them.
    entries.push_back({"/", 0, 0x11D37DC0CA67E278ULL, 0x39D0724FC0006593ULL});
    std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
        return LowerAscii(a.name) < LowerAscii(b.name);
    });
    const DirectoryChunks chunks = BuildDirectoryChunks(entries);
    const std::uint64_t listingCount = chunks.listing.size();
    const bool indexed = !chunks.index.empty();
    const std::uint64_t chunkCount = listingCount + (indexed ? 1 : 0);

    std::string piece1 = "IFCM";
    PutU32(piece1, 1);
    PutU32(piece1, kDirectoryChunkSize);
    PutU32(piece1, 0x100000);
    PutU64(piece1, kNone64);
    PutU64(piece1, chunkCount);
    for (const std::string& c : chunks.listing) piece1 += c;
    piece1 += chunks.index;

    // The count chunk: per listing chunk the number of entries before it, its own count
    // and its number.
    std::string records;
    std::uint64_t before = 0;
    for (std::uint64_t i = 0; i < listingCount; ++i) {
        PutEncInt(records, before);
        PutEncInt(records, chunks.counts[i]);
        PutEncInt(records, i);
        before += chunks.counts[i];
    }
    if (records.size() + 50 > kCountChunkSize) throw std::length_error("The book has too many files for its directory.");
    std::string piece2 = "IFCM";
    PutU32(piece2, 1);
    PutU32(piece2, kCountChunkSize);
    PutU32(piece2, 0x20000);
    PutU64(piece2, kNone64);
    PutU64(piece2, 1);
    std::string count = "AOLL";
    PutU32(count, static_cast<std::uint32_t>(kCountChunkSize - 50 - records.size()));
    PutU64(count, 0);
    PutU64(count, kNone64);
    PutU64(count, kNone64);
    PutU64(count, 0);
    PutU64(count, 1);
    count += records;
    count.append(kCountChunkSize - 2 - count.size(), '\0');
    PutU16(count, static_cast<std::uint16_t>(listingCount));
    piece2 += count;

    const std::string piece3 = GuidBytes("{0A9007C3-4076-11D3-8789-0000F8105754}");
    const std::string piece4 = GuidBytes("{0A9007C4-4076-11D3-8789-0000F8105754}");
    constexpr std::uint64_t kHeadersSize = 40 + 5 * 16 + 232;
    constexpr std::uint64_t kPiece0Size = 24;
    const std::uint64_t offsets[5] = {
        kHeadersSize, kHeadersSize + kPiece0Size, kHeadersSize + kPiece0Size + piece1.size(),
        kHeadersSize + kPiece0Size + piece1.size() + piece2.size(),
        kHeadersSize + kPiece0Size + piece1.size() + piece2.size() + 16};
    const std::uint64_t sizes[5] = {kPiece0Size, piece1.size(), piece2.size(), 16, 16};
    const std::uint64_t contentOffset = offsets[4] + 16;
    const std::uint64_t total = contentOffset + section0Size;
    if (total > 0xFFFFFFFFULL) throw std::length_error("The book would be larger than 4 GB, more than a LIT file can hold.");

    std::string head = "ITOLITLS";
    PutU32(head, 1);
    PutU32(head, 40);
    PutU32(head, 5);
    PutU32(head, 232);
    head += GuidBytes("{0A9007C1-4076-11D3-8789-0000F8105754}");
    for (int i = 0; i < 5; ++i) {
        PutU64(head, offsets[i]);
        PutU64(head, sizes[i]);
    }
    // The secondary header.
    PutU32(head, 2);
    PutU32(head, 0x98);
    PutU64(head, indexed ? listingCount : kNone64);
    PutU64(head, 0);
    PutU64(head, listingCount - 1);
    PutU64(head, 0);
    PutU32(head, kDirectoryChunkSize);
    PutU32(head, 2);
    PutU32(head, 0);
    PutU32(head, indexed ? 2 : 1);
    PutU64(head, 0);
    PutU64(head, entries.size());
    PutU64(head, kNone64);
    PutU64(head, 0);
    PutU64(head, 0);
    PutU64(head, 0);
    PutU32(head, kCountChunkSize);
    PutU32(head, 2);
    PutU32(head, 0);
    PutU32(head, 1);
    PutU64(head, 0);
    PutU64(head, listingCount);
    PutU32(head, 0x100000);
    PutU32(head, 0x20000);
    PutU64(head, 0);
    head += "CAOL";
    for (std::uint32_t v : {2u, 0x50u, 0x31337u, 0u, kDirectoryChunkSize, kCountChunkSize, 0x100000u, 0x20000u, 0u, 0u, 0u})
        PutU32(head, v);
    head += "ITSF";
    PutU32(head, 4);
    PutU32(head, 0x20);
    PutU32(head, 1);
    PutU64(head, contentOffset);
    PutU32(head, timestamp);
    PutU32(head, 0x0409);
    // Piece 0.
    PutU32(head, 0x1FE);
    PutU32(head, 0);
    PutU64(head, total);
    PutU64(head, 0);
    head += piece1;
    head += piece2;
    head += piece3;
    head += piece4;
    return head;
}

}  // namespace quillory::kestrune::lit
