#pragma once
// The LZX decoder of the LIT reader: one reset run at a time (a fresh decoder state per
// run: E8 header, R0 = R1 = R2 = 1, all earlier code lengths 0), 32 KiB frames after which
// the bit stream realigns to 16 bits. Every length and distance is checked against what
// has been decoded, so damaged input ends in LitReadError, never outside the buffers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LitReadError.h"

namespace quillory::kestrune::lit {

inline constexpr std::size_t kLzxReaderFrame = 0x8000;

// Decodes one reset run of `length` output bytes from `input` with a window of
// 2^windowBits bytes (15..21). Appends the bytes to out.
void LzxDecodeRun(std::string_view input, std::size_t length, int windowBits, std::string& out);

// A whole compressed section: frameOffsets are the reset table's compressed offsets of
// each frame; a run of resetInterval output bytes starts a fresh decoder. Throws
// LitReadError when the table and the stream disagree or the stream is damaged.
std::string LzxDecodeSection(std::string_view input, const std::vector<std::uint64_t>& frameOffsets,
                             std::uint64_t length, int windowBits, std::uint64_t resetInterval);

}  // namespace quillory::kestrune::lit
