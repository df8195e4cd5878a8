/*
 * Converts text between UTF-8 and an 8-bit form in which bytes are the code points U+0000 to
 * U+00FF and higher characters travel as decimal references like "&#8364;", and checks whether
 * bytes are well-formed UTF-8. DecodeUtf8 reads one sequence strictly for both Utf8ToAnsi and
 * IsValidUtf8. AppendReference writes the reference form that Utf8ToAnsi and Windows1252ToAnsi
 * emit. ReferencesToUtf8 turns those references back into characters through NumericReferenceAt.
 */
#include "text/Encodings.h"

#include <cstdio>

#include "text/Utf8.h"

namespace quillory {

namespace {

void AppendReference(std::string& out, unsigned long cp) {
    // 24 bytes hold "&#", the at most 20 digits of a 64-bit unsigned long, ";" and the terminator.
    char buf[24];
    std::snprintf(buf, sizeof buf, "&#%lu;", cp);
    out += buf;
}

// Decodes one UTF-8 sequence at i. Answers its length and sets cp; answers 0 for a
// malformed or truncated sequence (then bad is the number of bytes it spans).
std::size_t DecodeUtf8(std::string_view s, std::size_t i, unsigned long& cp, std::size_t& bad) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = at(i);
    std::size_t len;
    unsigned long min;
    // Lead bytes 0xC0 and 0xC1 and those from 0xF5 up fall to the else branch, since they can only
    // start overlong or out-of-range sequences.
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        bad = 1;
        return 0;
    }
    std::size_t k = 1;
    for (; k < len; ++k) {
        // bad counts only the bytes consumed so far, so the offending byte is read again as a new
        // start: E2 82 41 gives bad 2, then 41 reads as 'A'.
        if (i + k >= s.size() || (at(i + k) & 0xC0) != 0x80) {
            bad = k;
            return 0;
        }
        cp = (cp << 6) | (at(i + k) & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates and values past
    // U+10FFFF, spanning the whole sequence.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        bad = len;
        return 0;
    }
    return len;
}

// The characters Windows-1252 puts at 0x80-0x9F; 0 marks the five undefined bytes.
constexpr unsigned short kCp1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::string DescribeEncoding(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Ansi:
        return "ANSI";
    case TextEncoding::Utf8:
        return "UTF-8 encoding";
    case TextEncoding::Utf16LE:
        return "UTF-16 Little Endian encoding";
    case TextEncoding::Utf16BE:
        return "UTF-16 Big Endian encoding";
    case TextEncoding::Utf32LE:
        return "UTF-32 Little Endian encoding";
    case TextEncoding::Utf32BE:
        return "UTF-32 Big Endian encoding";
    case TextEncoding::Binary:
        return "not a text file";
    }
    // Reached only for a value outside the enumeration.
    return "ANSI";
}

std::string AnsiToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char ch : text) {
        const unsigned char b = static_cast<unsigned char>(ch);
        // Each byte is taken as the code point of the same value, so 0xE9 becomes C3 A9 (0xC0 + 3,
        // 0x80 + 0x29).
        if (b < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 + (b >> 6));
            out += static_cast<char>(0x80 + (b & 0x3F));
        }
    }
    return out;
}

bool IsXmlCharacter(unsigned long cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

bool NumericReferenceAt(const std::string& text, std::size_t amp, unsigned long& value, std::size_t& length) {
    // Needs "&#" and two more characters; an empty digit run is refused below through i == first.
    if (amp + 3 >= text.size() || text[amp] != '&' || text[amp + 1] != '#') return false;
    const bool hex = text[amp + 2] == 'x' || text[amp + 2] == 'X';
    std::size_t i = amp + (hex ? 3 : 2);
    const std::size_t first = i;
    unsigned long long v = 0;
    for (; i < text.size() && text[i] != ';'; ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
        else
            return false;
        v = v * (hex ? 16 : 10) + digit;
        // Stopping above 0xFFFFFFFF keeps the sum from overflowing and the value within a 32-bit
        // unsigned long.
        if (v > 0xFFFFFFFFull) return false;
    }
    if (i == first || i >= text.size()) return false;
    value = static_cast<unsigned long>(v);
    // The length runs from '&' through ';': "&#233;" is 6.
    length = i + 1 - amp;
    return true;
}

std::string ReferencesToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        unsigned long cp = 0;
        std::size_t length = 0;
        // References at or below 0xFF stay as written text and are copied byte by byte; characters
        // XML does not allow become U+FFFD.
        if (b == '&' && NumericReferenceAt(text, i, cp, length) && cp > 0xFF) {
            if (!IsXmlCharacter(cp)) cp = 0xFFFD;
            AppendUtf8(out, static_cast<std::uint32_t>(cp));
            i += length - 1;
        } else if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            out += static_cast<char>(0xC0 + (b >> 6));
            out += static_cast<char>(0x80 + (b & 0x3F));
        }
    }
    return out;
}

std::string Utf8ToAnsi(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        unsigned long cp = 0;
        std::size_t bad = 0;
        const std::size_t len = DecodeUtf8(utf8, i, cp, bad);
        // Each malformed span yields one "&#65533;" and is skipped by its bad byte count.
        if (len == 0) {
            AppendReference(out, 0xFFFD);
            i += bad;
        } else {
            // é (U+00E9) becomes the single byte 0xE9; € (U+20AC) becomes "&#8364;".
            if (cp <= 0xFF)
                out += static_cast<char>(cp);
            else
                AppendReference(out, cp);
            i += len;
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        unsigned long cp = 0;
        std::size_t bad = 0;
        const std::size_t len = DecodeUtf8(bytes, i, cp, bad);
        // Any malformed or truncated sequence fails the whole text; empty input counts as valid.
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string Windows1252ToAnsi(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        // Only 0x80 to 0x9F differ from Latin-1: 0x80 becomes "&#8364;", and an undefined byte
        // becomes "&#65533;".
        if (b >= 0x80 && b <= 0x9F) {
            const unsigned short cp = kCp1252[b - 0x80];
            AppendReference(out, cp ? cp : 0xFFFD);
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace quillory
