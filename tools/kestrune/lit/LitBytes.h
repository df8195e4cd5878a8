#pragma once
// Byte-level building blocks of a LIT file: little-endian integers, the big-endian
// 7-bit "encint" of the directory, code points written as UTF-8 and GUIDs.
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/Utf8.h"

namespace quillory::kestrune::lit {

inline void PutU16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

inline void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void PutU64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline constexpr std::uint64_t kNone64 = ~std::uint64_t{0};

// Most significant 7-bit group first; every byte but the last has bit 7 set.
inline void PutEncInt(std::string& out, std::uint64_t v) {
    char groups[10];
    int n = 0;
    do {
        groups[n++] = static_cast<char>(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1) out += static_cast<char>(groups[--n] | 0x80);
    out += groups[0];
}

// One code point written as UTF-8 (the markup's and the manifest's unit). Values in the
// surrogate range are never written by the encoder; callers keep below 0xD800 or use
// the fixed markers 0x8000 and 0xFFFF.
inline void PutCodePoint(std::string& out, std::uint32_t cp) { AppendUtf8(out, cp); }

// The number of code points of valid UTF-8 text (continuation bytes are not counted).
inline std::size_t CodePointCount(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

// A sized string: cp(N) followed by the N code points of the text.
inline void PutSizedString(std::string& out, std::string_view utf8) {
    PutCodePoint(out, static_cast<std::uint32_t>(CodePointCount(utf8)));
    out += utf8;
}

// "{0A9007C6-4076-11D3-8789-0000F8105754}" as stored: three little-endian fields, then
// eight bytes as written.
inline std::string GuidBytes(std::string_view guid) {
    auto hex = [](char c) -> int {
        return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    };
    std::string digits;
    for (char c : guid)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    auto byteAt = [&](std::size_t i) { return static_cast<char>(hex(digits[2 * i]) * 16 + hex(digits[2 * i + 1])); };
    std::string out;
    for (int i = 3; i >= 0; --i) out += byteAt(static_cast<std::size_t>(i));
    for (int i = 5; i >= 4; --i) out += byteAt(static_cast<std::size_t>(i));
    for (int i = 7; i >= 6; --i) out += byteAt(static_cast<std::size_t>(i));
    for (std::size_t i = 8; i < 16; ++i) out += byteAt(i);
    return out;
}

inline constexpr std::string_view kLzxGuid = "{0A9007C6-4076-11D3-8789-0000F8105754}";
inline constexpr std::string_view kDesGuid = "{67F6E4A2-60BF-11D3-8540-00C04F58C3CF}";

}  // namespace quillory::kestrune::lit
