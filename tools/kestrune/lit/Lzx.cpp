#include "Lzx.h"

#include <algorithm>
#include <stdexcept>

namespace quillory::kestrune::lit {

namespace {

void PutLe32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutLe64(Bytes& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// LZX packs bits most significant first into 16-bit words stored little-endian.
class BitWriter {
public:
    explicit BitWriter(Bytes& out) : out_(out) {}

    // Writes the low `count` bits of `value` (count <= 32), most significant first.
    void Put(std::uint32_t value, int count) {
        while (count > 0) {
            const int take = std::min(count, 16 - used_);
            count -= take;
            acc_ = (acc_ << take) | ((value >> count) & ((1u << take) - 1));
            used_ += take;
            if (used_ == 16) Flush();
        }
    }

    // Zero bits up to the next 16-bit word.
    void Align() {
        if (used_) Put(0, 16 - used_);
    }

    bool Aligned() const { return used_ == 0; }

    // Byte offset of the next whole word (valid when aligned).
    std::size_t Offset() const { return out_.size(); }

private:
    void Flush() {
        out_ += static_cast<char>(acc_ & 0xFF);
        out_ += static_cast<char>((acc_ >> 8) & 0xFF);
        acc_ = 0;
        used_ = 0;
    }

    Bytes& out_;
    std::uint32_t acc_ = 0;
    int used_ = 0;
};

constexpr int kBlockVerbatim = 1;
constexpr int kBlockUncompressed = 3;

// One uncompressed block per frame: a decoder reads the header, skips 1-16 bits to the next
// word, loads R0-R2 and copies the bytes (plus a pad byte after an odd length).
void EncodeStored(std::string_view input, LzxOutput& result) {
    Bytes& out = result.data;
    out.reserve(input.size() + (input.size() / kLzxFrameSize + 1) * 18);
    for (std::size_t start = 0; start < input.size(); start += kLzxFrameSize) {
        const std::size_t length = std::min(kLzxFrameSize, input.size() - start);
        result.frameOffsets.push_back(out.size());
        BitWriter bits(out);
        if (start % kLzxResetInterval == 0) bits.Put(0, 1);  // no x86 call translation
        bits.Put(kBlockUncompressed, 3);
        bits.Put(static_cast<std::uint32_t>(length), 24);
        if (bits.Aligned()) bits.Put(0, 16);
        bits.Align();
        for (int r = 0; r < 3; ++r) PutLe32(out, 1);
        out.append(input.substr(start, length));
        if (length & 1) out += '\0';
    }
}

}  // namespace

LzxOutput LzxEncode(std::string_view input, LzxMode mode) {
    LzxOutput result;
    switch (mode) {
    case LzxMode::Stored: EncodeStored(input, result); break;
    case LzxMode::Compressed:
        throw std::logic_error("LZX: the compressing encoder is not built yet; use stored blocks");
    }
    return result;
}

Bytes LzxResetTable(const LzxOutput& out, std::uint64_t uncompressedLength) {
    Bytes table;
    if (uncompressedLength == 0) return table;
    const std::uint64_t entries = (uncompressedLength + kLzxFrameSize - 1) / kLzxFrameSize;
    if (out.frameOffsets.size() != entries) {
        throw std::invalid_argument("LZX reset table: the frame offsets do not match the uncompressed length");
    }
    PutLe32(table, 3);
    PutLe32(table, static_cast<std::uint32_t>(entries));
    PutLe32(table, 8);
    PutLe32(table, 0x28);
    PutLe64(table, uncompressedLength);
    PutLe64(table, out.data.size());
    PutLe64(table, kLzxFrameSize);
    for (std::uint64_t offset : out.frameOffsets) PutLe64(table, offset);
    return table;
}

Bytes LzxControlData() {
    Bytes control;
    PutLe32(control, 7);
    control += "LZXC";
    for (std::uint32_t v : {3u, 4u, 4u, 2u, 0u, 0u}) PutLe32(control, v);
    return control;
}

}  // namespace quillory::kestrune::lit
