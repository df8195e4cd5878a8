/*
 * Builds the front of a LIT container as one byte string, which the content of section 0 follows.
 * ContainerHead adds the root entry, sorts the entries by lower-cased name and passes them to
 * BuildDirectoryChunks. That function packs the encoded entries into fixed-size AOLL listing
 * chunks with quick references, plus an AOLI index chunk when more than one listing chunk is
 * needed. The piece builders wrap these chunks. Their sizes set the offsets in the primary header
 * and the content offset in the secondary header, so the headers are built last.
 */
#include "LitDirectory.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "LitBytes.h"

namespace quillory::kestrune::lit {

namespace {

// The size of the single count chunk. CountPiece throws if its records do not fit.
constexpr std::uint32_t kCountChunkSize = 0x200;
// Entries 0, 5, 10, ... of a chunk each get a quick reference: the offset where that entry starts
// within the chunk's entry bytes.
constexpr std::uint32_t kQuickRefDensity = 5;  // one quick reference per five entries
// 4 bytes of "AOLL", the 4-byte free-space field and the five 64-bit fields that ListingChunk
// writes.
constexpr std::size_t kListingHeader = 48;

// Lowers byte by byte through std::tolower. In the default "C" locale only A to Z change, and
// bytes of multi-byte UTF-8 pass through.
std::string LowerAscii(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// An encint name length in bytes, the name, then section, offset and size as encints. A name "/a"
// starts 0x02 '/' 'a'.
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
    // Free space is the chunk size less the entries and 50 bytes (the 48-byte header and the
    // 2-byte count). The quick references are not deducted.
    PutU32(chunk, static_cast<std::uint32_t>(kDirectoryChunkSize - 50 - entries.size()));
    PutU64(chunk, number);
    PutU64(chunk, previous);
    PutU64(chunk, next);
    PutU64(chunk, before);
    PutU64(chunk, 1);
    chunk += entries;
    std::string tail;
    // Quick references are written from the end backwards, so the first entry's reference sits
    // just before the count.
    for (auto it = quickRefs.rbegin(); it != quickRefs.rend(); ++it) PutU16(tail, *it);
    PutU16(tail, static_cast<std::uint16_t>(count));
    // Relies on the caller's check that entries and tail fit; otherwise this size would wrap.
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
        // An entry that cannot fit even in an empty chunk throws. The check reserves 2 bytes for
        // the count and 4 for quick references.
        if (bytes.size() + kListingHeader + 2 + 2 * 2 > kDirectoryChunkSize)
            throw std::length_error("The file name \"" + e.name + "\" is too long for the book's directory.");
        Pending* cur = &chunks.back();
        // Counts the reference this entry would add. In a chunk of 5 entries and 1 reference, the
        // next entry is entry 5 and needs room for 2.
        const std::size_t refsWithNext = cur->quickRefs.size() + (cur->count % kQuickRefDensity == 0 ? 1 : 0);
        // The count > 0 test keeps a first entry, already checked to fit alone, from being pushed
        // to yet another chunk.
        if (cur->count > 0 && kListingHeader + cur->bytes.size() + bytes.size() + 2 * refsWithNext + 2 > kDirectoryChunkSize) {
            chunks.emplace_back();
            cur = &chunks.back();
        }
        // Taken before the append, so the offset is where this entry begins.
        if (cur->count % kQuickRefDensity == 0) cur->quickRefs.push_back(static_cast<std::uint16_t>(cur->bytes.size()));
        // The first name of each chunk is what the index chunk lists for it.
        if (cur->count == 0) cur->firstName = e.name;
        cur->bytes += bytes;
        ++cur->count;
    }
    std::uint64_t before = 0;
    const std::uint64_t last = chunks.size() - 1;
    std::string indexEntries;
    for (std::uint64_t i = 0; i < chunks.size(); ++i) {
        const Pending& c = chunks[i];
        // Chunks are linked in both directions by number. The first chunk's previous and the last
        // chunk's next are kNone64; before counts the entries of all earlier chunks.
        out.listing.push_back(ListingChunk(c.bytes, c.quickRefs, c.count, i, i == 0 ? kNone64 : i - 1,
                                           i == last ? kNone64 : i + 1, before));
        out.counts.push_back(c.count);
        before += c.count;
        PutEncInt(indexEntries, c.firstName.size());
        indexEntries += c.firstName;
        // ContainerHead passes the entries sorted, so the listed first names rise from chunk to
        // chunk.
        PutEncInt(indexEntries, i);
    }
    // A single listing chunk gets no index, and out.index stays empty. DirectoryPiece and
    // SecondaryHeader test exactly that.
    if (chunks.size() > 1) {
        if (indexEntries.size() + 16 + 2 > kDirectoryChunkSize)
            throw std::length_error("The book has too many files for its directory.");
        std::string index = "AOLI";
        PutU32(index, static_cast<std::uint32_t>(kDirectoryChunkSize - 16 - indexEntries.size()));
        PutU64(index, chunks.size());
        index += indexEntries;
        // The 16 bytes are "AOLI", the free-space field and the chunk count. The last two bytes
        // repeat the count.
        index.append(kDirectoryChunkSize - 2 - index.size(), '\0');
        PutU16(index, static_cast<std::uint16_t>(chunks.size()));
        out.index = std::move(index);
    }
    return out;
}

namespace {

// The layout of the file's front: the primary header with its table of five pieces,
// then the secondary header, then the pieces themselves.
constexpr std::uint32_t kPrimaryHeaderSize = 40;
constexpr std::uint32_t kPieceCount = 5;
constexpr std::uint32_t kPieceRecordSize = 16;  // offset and size of one piece
constexpr std::uint32_t kSecondaryHeaderSize = 232;
// Offset 152 within the secondary header: the fields SecondaryHeader writes before "CAOL" add up
// to 152 bytes.
constexpr std::uint32_t kFirstTaggedBlock = 0x98;  // where the CAOL block starts in the secondary header
constexpr std::uint64_t kPiece0Size = 24;
constexpr std::uint64_t kGuidPieceSize = 16;
// The values every reader expects beside the chunk sizes of the directory and of the
// count chunk, in their IFCM headers and in the CAOL block.
constexpr std::uint32_t kDirectoryChunkCompanion = 0x100000;
constexpr std::uint32_t kCountChunkCompanion = 0x20000;
constexpr std::uint32_t kCreatorId = 0x31337;
constexpr std::uint32_t kLanguageEnglishUs = 0x0409;

// The root entry's fixed values, as every LIT file carries them.
constexpr std::uint64_t kRootOffset = 0x11D37DC0CA67E278ULL;
constexpr std::uint64_t kRootSize = 0x39D0724FC0006593ULL;

// 32 bytes: the tag, three 32-bit fields and two 64-bit fields.
std::string IfcmHeader(std::uint32_t chunkSize, std::uint32_t companion, std::uint64_t chunkCount) {
    std::string header = "IFCM";
    PutU32(header, 1);
    PutU32(header, chunkSize);
    PutU32(header, companion);
    PutU64(header, kNone64);
    PutU64(header, chunkCount);
    return header;
}

// Piece 1: the directory's listing chunks and, with several, their index chunk.
std::string DirectoryPiece(const DirectoryChunks& chunks) {
    // Counts the index chunk when there is one. It is appended after the listing chunks, so its
    // number equals the listing count written at 779.
    const std::uint64_t chunkCount = chunks.listing.size() + (chunks.index.empty() ? 0 : 1);
    std::string piece = IfcmHeader(kDirectoryChunkSize, kDirectoryChunkCompanion, chunkCount);
    for (const std::string& c : chunks.listing) piece += c;
    piece += chunks.index;
    return piece;
}

// Piece 2, the count chunk: per listing chunk the number of entries before it, its own
// count and its number.
std::string CountPiece(const DirectoryChunks& chunks) {
    const std::uint64_t listingCount = chunks.listing.size();
    std::string records;
    std::uint64_t before = 0;
    for (std::uint64_t i = 0; i < listingCount; ++i) {
        // Chunks holding 40 and 12 entries give the records (0, 40, 0) and (40, 12, 1).
        PutEncInt(records, before);
        PutEncInt(records, chunks.counts[i]);
        PutEncInt(records, i);
        before += chunks.counts[i];
    }
    // 50 is the 48-byte header plus the 2-byte count.
    if (records.size() + 50 > kCountChunkSize) throw std::length_error("The book has too many files for its directory.");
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
    return IfcmHeader(kCountChunkSize, kCountChunkCompanion, 1) + count;
}

// 40 bytes, the last 16 of them the GUID, followed by five 16-byte offset and size records.
std::string PrimaryHeader(const std::uint64_t (&offsets)[kPieceCount], const std::uint64_t (&sizes)[kPieceCount]) {
    std::string head = "ITOLITLS";
    PutU32(head, 1);
    PutU32(head, kPrimaryHeaderSize);
    PutU32(head, kPieceCount);
    PutU32(head, kSecondaryHeaderSize);
    head += GuidBytes("{0A9007C1-4076-11D3-8789-0000F8105754}");
    for (std::uint32_t i = 0; i < kPieceCount; ++i) {
        PutU64(head, offsets[i]);
        PutU64(head, sizes[i]);
    }
    return head;
}

// The secondary header: where the directory and the count chunk start and end, then the
// CAOL block (the chunk sizes again) and the ITSF block (where the content starts, when
// the book was made).
std::string SecondaryHeader(const DirectoryChunks& chunks, std::uint64_t entryCount, std::uint64_t contentOffset,
                            std::uint32_t timestamp) {
    const std::uint64_t listingCount = chunks.listing.size();
    const bool indexed = !chunks.index.empty();
    std::string head;
    PutU32(head, 2);
    PutU32(head, kFirstTaggedBlock);
    PutU64(head, indexed ? listingCount : kNone64);
    PutU64(head, 0);
    // The number of the last listing chunk; chunks are numbered from 0.
    PutU64(head, listingCount - 1);
    PutU64(head, 0);
    PutU32(head, kDirectoryChunkSize);
    PutU32(head, 2);
    PutU32(head, 0);
    PutU32(head, indexed ? 2 : 1);
    PutU64(head, 0);
    // Includes the root entry that ContainerHead adds.
    PutU64(head, entryCount);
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
    PutU32(head, kDirectoryChunkCompanion);
    PutU32(head, kCountChunkCompanion);
    PutU64(head, 0);
    head += "CAOL";
    // The CAOL block is the tag and eleven words, 48 bytes, ending at byte 200.
    for (std::uint32_t v : {2u, 0x50u, kCreatorId, 0u, kDirectoryChunkSize, kCountChunkSize, kDirectoryChunkCompanion,
                            kCountChunkCompanion, 0u, 0u, 0u})
        PutU32(head, v);
    // ITSF adds 32 bytes, for 232 in all, which is kSecondaryHeaderSize. Adding a field means
    // changing that constant, and kFirstTaggedBlock if the field comes before CAOL.
    head += "ITSF";
    PutU32(head, 4);
    PutU32(head, 0x20);
    PutU32(head, 1);
    PutU64(head, contentOffset);
    PutU32(head, timestamp);
    PutU32(head, kLanguageEnglishUs);
    return head;
}

// Piece 0: the size of the whole file.
std::string SizePiece(std::uint64_t total) {
    // 24 bytes, matching kPiece0Size. total covers the headers, the pieces and the content.
    std::string piece;
    PutU32(piece, 0x1FE);
    PutU32(piece, 0);
    PutU64(piece, total);
    PutU64(piece, 0);
    return piece;
}

}  // namespace

std::string ContainerHead(std::vector<DirectoryEntry> entries, std::uint64_t section0Size, std::uint32_t timestamp) {
    // "/" is a prefix of every name beginning with '/', so it sorts ahead of all of them.
    entries.push_back({"/", 0, kRootOffset, kRootSize});
    {
        // Ordered by their names in lower case, each lowered once: the places are sorted
        // by the same comparisons as the entries themselves would be, so names that differ
        // only in case keep the order they get that way.
        std::vector<std::string> keys;
        keys.reserve(entries.size());
        for (const DirectoryEntry& e : entries) keys.push_back(LowerAscii(e.name));
        std::vector<std::size_t> order(entries.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        std::vector<DirectoryEntry> sorted;
        sorted.reserve(entries.size());
        // Moves each entry out in sorted order; the emptied vector is then replaced.
        for (const std::size_t i : order) sorted.push_back(std::move(entries[i]));
        entries = std::move(sorted);
    }
    const DirectoryChunks chunks = BuildDirectoryChunks(entries);
    const std::string directory = DirectoryPiece(chunks);
    const std::string count = CountPiece(chunks);
    const std::string piece3 = GuidBytes("{0A9007C3-4076-11D3-8789-0000F8105754}");
    const std::string piece4 = GuidBytes("{0A9007C4-4076-11D3-8789-0000F8105754}");

    // 40 + 5 * 16 + 232 = 352, where piece 0 begins.
    constexpr std::uint64_t kHeadersSize = kPrimaryHeaderSize + kPieceCount * kPieceRecordSize + kSecondaryHeaderSize;
    const std::uint64_t sizes[kPieceCount] = {kPiece0Size, directory.size(), count.size(), kGuidPieceSize, kGuidPieceSize};
    std::uint64_t offsets[kPieceCount];
    std::uint64_t at = kHeadersSize;
    // The pieces follow one another: piece 0 at 352, piece 1 at 376, and so on. The end of the
    // last piece is where the content starts.
    for (std::uint32_t i = 0; i < kPieceCount; ++i) {
        offsets[i] = at;
        at += sizes[i];
    }
    const std::uint64_t contentOffset = at;
    const std::uint64_t total = contentOffset + section0Size;
    // Checked after the layout, so the headers and pieces count toward the 32-bit limit.
    if (total > 0xFFFFFFFFULL) throw std::length_error("The book would be larger than 4 GB, more than a LIT file can hold.");

    // The same order as the offsets: headers, then pieces 0 to 4. Their lengths add up to
    // contentOffset.
    return PrimaryHeader(offsets, sizes) + SecondaryHeader(chunks, entries.size(), contentOffset, timestamp) +
           SizePiece(total) + directory + count + piece3 + piece4;
}

}  // namespace quillory::kestrune::lit
