#pragma once
// LZX for the LIT format's compressed section: a 2^17 window, 32 KiB frames realigned to
// 16 bits, and a fresh stream (new decoder state) every 128 KiB reset run.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LitCrypto.h"

namespace quillory::kestrune::lit {

enum class LzxMode {
    Stored,      // uncompressed blocks, one per frame
    Compressed,  // verbatim blocks: hash-chain matches, repeated offsets, Huffman-coded trees
};

struct LzxOutput {
    Bytes data;                               // the section's LZX stream
    std::vector<std::uint64_t> frameOffsets;  // compressed offset where each 32 KiB frame starts (entry 0 = 0)
};

LzxOutput LzxEncode(std::string_view input, LzxMode mode);

// The ResetTable stream; empty input -> empty stream.
Bytes LzxResetTable(const LzxOutput& out, std::uint64_t uncompressedLength);

// The 32-byte LZXC control record.
Bytes LzxControlData();

// The streams of a compressed section: its content, the reset table and the span (the
// uncompressed length).
struct LzxSection {
    Bytes content;
    Bytes resetTable;
    Bytes spanInfo;
};
LzxSection MakeLzxSection(std::string text, LzxMode mode);

// The Huffman code lengths the compressor gives a tree: at most maxLength bits, a complete
// code whenever any symbol is used (a lone symbol gets a partner of length 1), all zero
// when none is. Exposed for its tests.
std::vector<std::uint8_t> LzxCodeLengths(const std::vector<std::uint32_t>& frequencies, int maxLength);

inline constexpr std::size_t kLzxFrameSize = 0x8000;     // output bytes per frame
inline constexpr std::size_t kLzxResetInterval = 0x20000;  // output bytes per reset run (= window)

}  // namespace quillory::kestrune::lit
