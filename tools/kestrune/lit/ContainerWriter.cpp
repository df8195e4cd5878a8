/*
 * Gathers a LIT container in memory and writes it in one pass. Section-0 streams are kept as
 * separate strings and listed at running offsets, while page text builds up in one string that is
 * compressed into section 1 only when Write adds the data spaces. Seal fills the validation data
 * that the encrypted section 3 takes, so it has to run before Write. Write then joins the
 * directory lists, builds the head and writes the head followed by the section-0 strings in the
 * order they were added.
 */
#include "ContainerWriter.h"

#include <array>
#include <cstdio>

#include "platform/LargeMemory.h"
#include "LitBytes.h"
#include "LitCrypto.h"

namespace quillory::kestrune::lit {

namespace {

// The control data of a DES-encrypted data space: version 3, then the three words every
// reader expects there.
constexpr std::uint32_t kDesControlWords[4] = {3, 0x1729, 1, 0xA5A5};

// Two letters the format fixes inside some of its names.
const std::string kVendor = "\x4D\x53";

// The data spaces in the order the name list gives them; a section's number is its place.
const std::string kDataSpaceNames[4] = {"Uncompressed", kVendor + "Compressed", "EbEncryptDS", "EbEncryptOnlyDS"};

// The name that signs the sealed storage, as UTF-16 with its terminator.
std::string SealSource() {
    // Each character is followed by a zero byte, which gives little-endian UTF-16 for this ASCII
    // text, and the two extra zero bytes are the terminator; "Kestrune" becomes 18 bytes.
    std::string source;
    for (char c : std::string("Kestrune")) {
        source += c;
        source += '\0';
    }
    source.append(2, '\0');
    return source;
}

}  // namespace

void ContainerWriter::AddFolder(const std::string& name) { entries_.push_back({name, 0, 0, 0}); }

void ContainerWriter::AddStream(const std::string& name, std::string data) {
    if (data.empty()) {
        entries_.push_back({name, 0, 0, 0});
        return;
    }
    // The offset counts from the start of section 0 and is the total size of the earlier non-empty
    // streams: streams of 10 and 6 bytes get offsets 0 and 10, and section0Size_ becomes 16. Write
    // emits section0_ in this same order, so the offsets hold.
    entries_.push_back({name, 0, section0Size_, data.size()});
    section0Size_ += data.size();
    section0_.push_back(std::move(data));
}

void ContainerWriter::ReserveCompressed(std::uint64_t bytes) {
    // Only a guess: a larger book still grows as it must.
    if (bytes < compressed_.max_size()) ReserveLargeText(compressed_, static_cast<std::size_t>(bytes));
}

std::uint64_t ContainerWriter::AppendCompressed(const std::string& name, const std::string& text) {
    // The offset is a position in the uncompressed section 1, and the entry is listed with section
    // number 1.
    const std::uint64_t offset = compressed_.size();
    compressedEntries_.push_back({name, 1, offset, text.size()});
    compressed_ += text;
    return offset;
}

void ContainerWriter::Seal(const std::string& meta) {
    const std::string source = SealSource();
    // The key depends on meta, so a change to /meta after this call leaves the seal built from the
    // old text.
    const std::array<std::uint8_t, 8> key = DeriveSealKey(meta, source);
    // A zero check byte and an all-zero book key: the book is sealed, not locked.
    AddStream("/DRMStorage/DRMSealed", LitDes(key).Encrypt(std::string(16, '\0')));
    AddStream("/DRMStorage/DRMSource", source);
    const std::array<std::uint8_t, 8> bookKey{};
    validation_ = LitDes(bookKey).Encrypt(kVendor + "Reader");
    // Section 3 holds only the validation text, so its entry starts at offset 0;
    // AddEncryptedSection later stores validation_ as that section's content.
    encryptedEntries_.push_back({"/DRMStorage/ValidationStream", 3, 0, 8});
    AddStream("/Version", std::string("\x08\x00\x01\x00", 4));
}

void ContainerWriter::AddDataSpaces() {
    std::string nameList;
    // The list opens with two 16-bit words, then gives each data-space name as a 16-bit length,
    // one 16-bit unit per character and a zero word: "Uncompressed" is 12, twelve units, then 0.
    PutU16(nameList, 0x3C);
    PutU16(nameList, 4);
    for (const std::string& name : kDataSpaceNames) {
        PutU16(nameList, static_cast<std::uint16_t>(name.size()));
        for (char c : name) PutU16(nameList, static_cast<unsigned char>(c));
        PutU16(nameList, 0);
    }
    AddStream("::DataSpace/NameList", nameList);

    const std::string lzxControl = LzxControlData();
    // These calls run in data-space order; the first one moves compressed_ into section 1, and the
    // third one reads validation_, which Seal has set.
    AddCompressedSection("::DataSpace/Storage/" + kDataSpaceNames[1], lzxControl);
    AddUnusedSection("::DataSpace/Storage/" + kDataSpaceNames[2], lzxControl);
    AddEncryptedSection("::DataSpace/Storage/" + kDataSpaceNames[3]);
    AddFolder("::Transform/" + std::string(kLzxGuid) + "/");
    AddFolder("::Transform/" + std::string(kDesGuid) + "/");
}

namespace {

std::string DesControl() {
    std::string control;
    for (std::uint32_t v : kDesControlWords) PutU32(control, v);
    return control;
}

std::string InstanceFolder(std::string_view transformGuid) {
    return "/Transform/" + std::string(transformGuid) + "/InstanceData/";
}

}  // namespace

// Section 1: the pages, LZX-compressed.
void ContainerWriter::AddCompressedSection(const std::string& root, const std::string& lzxControl) {
    LzxSection section = MakeLzxSection(std::move(compressed_), lzx_);
    // Swapping with an empty string leaves the moved-from member in a known empty state and
    // releases its buffer.
    std::string().swap(compressed_);
    AddStream(root + "/Content", std::move(section.content));
    AddStream(root + "/ControlData", lzxControl);
    AddStream(root + "/SpanInfo", section.spanInfo);
    AddStream(root + "/Transform/List", GuidBytes(kLzxGuid));
    AddFolder(root + InstanceFolder(kLzxGuid));
    AddStream(root + InstanceFolder(kLzxGuid) + "ResetTable", section.resetTable);
}

// Section 2: encrypted and compressed; no book of ours puts anything there.
void ContainerWriter::AddUnusedSection(const std::string& root, const std::string& lzxControl) {
    AddStream(root + "/Content", "");
    AddStream(root + "/ControlData", DesControl() + lzxControl);
    // The span info is zero-filled and the reset table empty, to match the empty content.
    AddStream(root + "/SpanInfo", std::string(16, '\0'));
    AddStream(root + "/Transform/List", GuidBytes(kDesGuid) + GuidBytes(kLzxGuid));
    AddFolder(root + InstanceFolder(kDesGuid));
    AddFolder(root + InstanceFolder(kLzxGuid));
    AddStream(root + InstanceFolder(kLzxGuid) + "ResetTable", "");
}

// Section 3: encrypted only; holds the validation stream.
void ContainerWriter::AddEncryptedSection(const std::string& root) {
    std::string span;
    // The span info holds the content's length as one 64-bit number, so 8 bytes of validation data
    // give the value 8.
    PutU64(span, validation_.size());
    AddStream(root + "/Content", validation_);
    AddStream(root + "/ControlData", DesControl());
    AddStream(root + "/SpanInfo", span);
    AddStream(root + "/Transform/List", GuidBytes(kDesGuid));
    AddFolder(root + InstanceFolder(kDesGuid));
}

std::uint64_t ContainerWriter::Write(const std::string& outputPath, std::uint32_t timestamp) {
    // Each call adds the data spaces again, so the streams for sections 1 to 3 are listed once per
    // call.
    AddDataSpaces();
    // The directory lists section-0 streams and folders first, then the section-1 entries, then
    // the section-3 entries.
    std::vector<DirectoryEntry> entries = entries_;
    entries.insert(entries.end(), compressedEntries_.begin(), compressedEntries_.end());
    entries.insert(entries.end(), encryptedEntries_.begin(), encryptedEntries_.end());
    std::string head;
    try {
        head = ContainerHead(std::move(entries), section0Size_, timestamp);
    } catch (const std::length_error& e) {
        throw ContainerError(e.what());
    }
    std::FILE* f = std::fopen(outputPath.c_str(), "wb");
    if (!f) throw ContainerError("The book cannot be written in the package's folder.");
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
    for (const std::string& s : section0_) ok = ok && std::fwrite(s.data(), 1, s.size(), f) == s.size();
    // The flush and close are written before "&& ok" so that they run even after a failed write,
    // which means the file is always closed.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) throw ContainerError("The book could not be written completely (is the disk full?).");
    // The size returned is the number of bytes written: the head plus every section-0 stream.
    return head.size() + section0Size_;
}

}  // namespace quillory::kestrune::lit
