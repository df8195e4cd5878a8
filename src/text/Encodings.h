#pragma once
// Encodings of strings: 8-bit text, UTF-8, Windows-1252 and numeric references. Nothing
// here touches a file; reading and writing documents is platform/TextFiles.h.
#include <string>
#include <string_view>

namespace quillory {

// The encodings a file can be in (platform/TextFiles.h tells them from a file): 8-bit
// text, UTF-8, UTF-16 and UTF-32 in either byte order, or no text at all.
enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Binary };
// Words for messages: "ANSI", "UTF-8 encoding", "UTF-16 Little Endian encoding"...,
// Binary is "not a text file".
std::string DescribeEncoding(TextEncoding encoding);
// 8-bit text (bytes are U+0000-U+00FF) to UTF-8.
std::string AnsiToUtf8(const std::string& text);
// 8-bit text to UTF-8 with real characters: as AnsiToUtf8, and every reference "&#N;" or
// "&#xN;" above U+00FF becomes its character. A reference to a character XML forbids
// (a surrogate, U+FFFE, U+FFFF, beyond U+10FFFF) becomes U+FFFD. Names meet the file
// system this way; Utf8ToAnsi is the way back.
std::string ReferencesToUtf8(const std::string& text);
// The numeric value of the reference "&#N;" / "&#xN;" starting at amp, with its length
// in length; false when none starts there (or its value is beyond 32 bits).
bool NumericReferenceAt(const std::string& text, std::size_t amp, unsigned long& value, std::size_t& length);
// May XML carry the character (Char of XML 1.0)?
bool IsXmlCharacter(unsigned long cp);
// UTF-8 to 8-bit text: U+0000-U+00FF become that byte, anything above becomes "&#N;",
// a malformed or truncated sequence becomes "&#65533;".
std::string Utf8ToAnsi(const std::string& utf8);

// Is the byte string valid UTF-8 (no overlong forms, no surrogates, at most U+10FFFF)?
bool IsValidUtf8(std::string_view bytes);
// Windows-1252 to 8-bit text: 0x80-0x9F become their characters as "&#N;"
// (the five undefined ones "&#65533;"); other bytes stay.
std::string Windows1252ToAnsi(const std::string& bytes);

}  // namespace quillory
