#pragma once
#include <functional>
#include <string>

namespace quillory {

// Encoding codes: "ANSI", "UTF8", "UTF16LE", "UTF16BE", "UTF32LE", "UTF32BE".
// Tells a file's encoding from its byte-order mark; "ANSI" when there is none or the
// file is missing or shorter than three bytes.
std::string DetectFileEncoding(const std::string& path);
// Words for messages: "UTF-8 encoding", "UTF-16 Little Endian encoding"..., "BINARY" is
// "not a text file" ("ANSI" for anything else; the code is compared exactly).
std::string DescribeEncoding(const std::string& code);
// The text after the UTF-8 mark, converted to 8-bit text; empty when the file is missing
// or has no mark.
std::string ReadUtf8File(const std::string& path);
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
// Writes the UTF-8 mark and the text (already UTF-8). A text that begins with an XML
// declaration gets the standard one instead. Writes nothing for a blank text or when
// the folder does not exist; throws PlatformError when the file cannot be written.
void WriteUtf8File(const std::string& path, const std::string& utf8Text);
// Returns once the file exists, polling every 100 ms and running the wait hook between.
void WaitForFile(const std::string& path);
// The same with a limit in milliseconds; answers whether the file appeared.
bool WaitForFile(const std::string& path, int timeoutMs);
// What WaitForFile runs between its sleeps (the window sets it to process pending
// events). Empty by default.
void SetWaitHook(std::function<void()> hook);

// Is the byte string valid UTF-8 (no overlong forms, no surrogates, at most U+10FFFF)?
bool IsValidUtf8(const std::string& bytes);
// Windows-1252 to 8-bit text: 0x80-0x9F become their characters as "&#N;"
// (the five undefined ones "&#65533;"); other bytes stay.
std::string Windows1252ToAnsi(const std::string& bytes);
// A document's encoding for the Documents page: DetectFileEncoding's answer when the
// file has a byte-order mark; otherwise the first block is looked at: UTF-32 and UTF-16
// without a mark show as their codes (by the zero bytes of their ASCII letters), and a
// file with NULs or control bytes in more than one in 32 of its first bytes is "BINARY".
// Anything else is "ANSI".
std::string DetectDocumentEncoding(const std::string& path);
// Reads a source document into 8-bit text: with the UTF-8 mark or as valid UTF-8 it is
// decoded, otherwise it is read as Windows-1252. Lines end with CR LF, the last one too.
// A NUL byte is dropped (a stray one must not cut the text after it).
std::string ReadDocumentText(const std::string& path);

// The standard XML declaration (with its CR LF) that WriteUtf8File puts in front.
extern const char* const kXmlDeclaration;

}  // namespace quillory
