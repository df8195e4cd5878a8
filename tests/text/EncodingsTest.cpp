/*
 * Tests the text-encoding layer: detecting a file's encoding from its first bytes, naming
 * encodings for messages, converting between 8-bit text and UTF-8 (characters that do not fit one
 * byte become decimal numeric references), and reading and writing UTF-8 files. Each file test
 * writes its input through a TempDir, so every case gets its own file and all of them are removed
 * when the test ends. ReadDocumentText is the widest check: every source kind must come back as
 * 8-bit text with CRLF breaks and a final break. The wait test installs a hook and clears it again
 * before it returns.
 */
#include <gtest/gtest.h>

#include "platform/PlatformError.h"
#include "platform/TextFiles.h"
#include "support/TempDir.h"
#include "text/Encodings.h"

using namespace quillory;
using quillory::test::TempDir;

TEST(DetectFileEncoding, ByteOrderMarks) {
    TempDir d;
    // Each pair is a file's raw bytes and the expected answer. A mark counts only with enough
    // bytes behind it: FF FE alone, or FF FE 00 with no fourth byte, gives Ansi, while FF FE 41 00
    // is UTF-16LE and FF FE 00 00 is UTF-32LE. The UTF-8 mark counts even with nothing after it.
    // Strings holding zero bytes use the length constructor, so they are not cut at the first NUL.
    const std::pair<std::string, TextEncoding> cases[] = {
        {"", TextEncoding::Ansi},
        {"\xFF\xFE", TextEncoding::Ansi},
        {std::string("\xFF\xFE\x41\x00", 4), TextEncoding::Utf16LE},
        {std::string("\xFF\xFE\x00\x00", 4), TextEncoding::Utf32LE},
        {std::string("\xFF\xFE\x00\x01", 4), TextEncoding::Ansi},
        {std::string("\x00\x00\xFE\xFF", 4), TextEncoding::Utf32BE},
        {std::string("\xFE\xFF\x00\x41", 4), TextEncoding::Utf16BE},
        {"\xEF\xBB\xBF<", TextEncoding::Utf8},
        {"\xEF\xBB\xBF", TextEncoding::Utf8},                      // three bytes: the mark alone
        {std::string("\xFF\xFE\x00", 3), TextEncoding::Ansi},      // three bytes: no fourth for UTF-32
        {"\xFE\xFF\x41", TextEncoding::Utf16BE},
        {"abcd", TextEncoding::Ansi},
    };
    // i numbers the files f0, f1, and so on, so every case is read from a fresh file.
    int i = 0;
    for (const auto& [bytes, encoding] : cases)
        EXPECT_EQ(DetectFileEncoding(d.write("f" + std::to_string(i++), bytes)), encoding) << i;
    // A file that cannot be opened is expected to give Ansi, not an error.
    EXPECT_EQ(DetectFileEncoding(d.path() + "missing.txt"), TextEncoding::Ansi);
}

TEST(DescribeEncoding, WordsForMessages) {
    const std::pair<TextEncoding, std::string> cases[] = {
        {TextEncoding::Ansi, "ANSI"},
        {TextEncoding::Utf8, "UTF-8 encoding"},
        {TextEncoding::Utf16LE, "UTF-16 Little Endian encoding"},
        {TextEncoding::Utf16BE, "UTF-16 Big Endian encoding"},
        {TextEncoding::Utf32LE, "UTF-32 Little Endian encoding"},
        {TextEncoding::Utf32BE, "UTF-32 Big Endian encoding"},
        {TextEncoding::Binary, "not a text file"},
    };
    for (const auto& [encoding, words] : cases) EXPECT_EQ(DescribeEncoding(encoding), words);
}

TEST(Utf8Conversions, RoundTripAndReferences) {
    // Each byte maps to the code point of the same value, so every byte from 0x80 up becomes two
    // UTF-8 bytes; E9 becomes C3 A9.
    EXPECT_EQ(AnsiToUtf8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(AnsiToUtf8("\x80\xBF\xC0\xFF"), "\xC2\x80\xC2\xBF\xC3\x80\xC3\xBF");
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // All 256 byte values survive the trip to UTF-8 and back unchanged.
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);

    // Characters above 0xFF become numeric references instead of a byte. Each malformed piece
    // gives a single &#65533; and decoding resumes at the next byte: C3 41 keeps the A. C0 AF
    // gives two replacements, one for the lead byte and one for the stray continuation byte.
    const std::pair<std::string, std::string> cases[] = {
        {"\xC3\xA9", "\xE9"},
        {"\xE2\x80\x99", "&#8217;"},           // three-byte characters are kept as references
        {"\xC5\x92", "&#338;"},                // not folded to its low byte
        {"\xE2\x82\xAC", "&#8364;"},
        {"\xF0\x9F\x98\x80", "&#128512;"},
        {"\xC3\x41", "&#65533;A"},             // broken sequence: one replacement, next byte kept
        {"\xC3", "&#65533;"},                  // truncated at the end
        {"\xE2\x82", "&#65533;"},
        {"\x80x", "&#65533;x"},
        {"\xC0\xAF", "&#65533;&#65533;"},      // overlong lead byte is malformed on its own
        {"\xED\xA0\x80", "&#65533;"},          // surrogate
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Utf8ToAnsi(in), out);
}

// Only a file that starts with the UTF-8 mark is read; without it, or when the file is missing,
// the answer is empty. After the mark, the content goes through the same conversion as Utf8ToAnsi.
TEST(ReadUtf8File, NeedsTheMark) {
    TempDir d;
    EXPECT_EQ(ReadUtf8File(d.write("a", "\xEF\xBB\xBF\xC3\xA9")), "\xE9");
    EXPECT_EQ(ReadUtf8File(d.write("b", "\xC3\xA9")), "");
    EXPECT_EQ(ReadUtf8File(d.path() + "missing"), "");
    EXPECT_EQ(ReadUtf8File(d.write("c", "\xEF\xBB\xBFIt\xE2\x80\x99s")), "It&#8217;s");
}

TEST(WriteUtf8File, MarkDeclarationAndRefusals) {
    TempDir d;
    // Text made only of spaces, tabs and line breaks writes no file. A path inside a folder that
    // does not exist creates nothing and does not throw, since the test goes on.
    WriteUtf8File(d.path() + "blank.txt", " \r\n\t ");
    EXPECT_FALSE(std::filesystem::exists(d.path() + "blank.txt"));
    WriteUtf8File(d.path() + "nowhere/x.txt", "text");
    EXPECT_FALSE(std::filesystem::exists(d.path() + "nowhere"));

    WriteUtf8File(d.path() + "plain.xhtml", "<!DOCTYPE x>\r\n<p/>");
    EXPECT_EQ(TempDir::read(d.path() + "plain.xhtml"), "\xEF\xBB\xBF<!DOCTYPE x>\r\n<p/>");

    // The old declaration, with its encoding, is replaced by a fixed UTF-8 declaration plus CRLF.
    // The CRLF that followed the old declaration stays, which gives two breaks.
    WriteUtf8File(d.path() + "decl.opf", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<package/>");
    EXPECT_EQ(TempDir::read(d.path() + "decl.opf"),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<package/>");

    // A declaration further in is content: nothing is cut away.
    const std::string later = "<p>a</p>\r\n<pre>&lt;?xml version</pre><?xml version=\"1.0\"?>";
    WriteUtf8File(d.path() + "later.xhtml", later);
    EXPECT_EQ(TempDir::read(d.path() + "later.xhtml"), "\xEF\xBB\xBF" + later);

    // Leading line breaks before the declaration are allowed.
    WriteUtf8File(d.path() + "lead.opf", "\r\n<?XML VERSION='1.0'?><a/>");
    // Upper case and single quotes are still taken as a declaration. The break that led it is
    // dropped, so only the CRLF written after the new declaration remains.
    EXPECT_EQ(TempDir::read(d.path() + "lead.opf"), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a/>");
}

TEST(WriteUtf8File, UnwritableFileThrowsNamingIt) {
    TempDir d;
    // With a folder at the target path the open fails. The failure must arrive as a PlatformError
    // whose message contains the file name.
    std::filesystem::create_directory(d.path() + "taken.xhtml");  // a folder in the file's place
    try {
        WriteUtf8File(d.path() + "taken.xhtml", "text");
        FAIL() << "no error";
    } catch (const PlatformError& e) {
        EXPECT_NE(std::string(e.what()).find("taken.xhtml"), std::string::npos);
    }
}

TEST(WriteUtf8File, ShortWriteThrows) {
    // /dev/full accepts the open and refuses the data: the write must not pass as done.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // 65536 bytes are written. A refused write must surface as PlatformError, not as a normal
    // return.
    EXPECT_THROW(WriteUtf8File("/dev/full", std::string(1 << 16, 'x')), PlatformError);
}

// For an existing file the hook is never run. For a missing file with a limit of 300, WaitForFile
// must give false after running the hook at least three times.
TEST(WaitForFile, ReturnsAtOnceForExistingAndHonoursTheLimit) {
    TempDir d;
    int hookRuns = 0;
    SetWaitHook([&] { ++hookRuns; });
    WaitForFile(d.write("here", "x"));
    EXPECT_EQ(hookRuns, 0);
    EXPECT_FALSE(WaitForFile(d.path() + "never", 300));
    EXPECT_GE(hookRuns, 3);
    // The hook captures the local hookRuns by reference, so it is cleared before the test's frame
    // goes.
    SetWaitHook({});
}

// The cases cover a UTF-8 source with its mark, a UTF-8 source without it, 8-bit text whose bytes
// 92 and 80 become references, an undefined byte that becomes &#65533;, and bare CR or LF breaks.
// Every break comes out as CRLF, text gains a final CRLF, and an empty file stays empty.
TEST(ReadDocumentText, EveryKindOfSourceArrivesIntact) {
    TempDir d;
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"mark.htm", "\xEF\xBB\xBF<p>caf\xC3\xA9 \xE2\x80\x99</p>", "<p>caf\xE9 &#8217;</p>\r\n"},
        {"nomark.txt", "caf\xC3\xA9\nna\xC3\xAFve\r\n", "caf\xE9\r\nna\xEFve\r\n"},
        {"cp1252.txt", "It\x92s \x80 5\r\ncaf\xE9\r", "It&#8217;s &#8364; 5\r\ncaf\xE9\r\n"},
        {"undefined.txt", "a\x81" "b", "a&#65533;b\r\n"},
        {"ascii.txt", "plain\rtext", "plain\r\ntext\r\n"},
        {"empty.txt", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadDocumentText(d.write(c.name, c.bytes)), c.text) << c.name;
    // Unlike DetectFileEncoding and ReadUtf8File, a missing file here throws.
    EXPECT_THROW(ReadDocumentText(d.path() + "missing.txt"), PlatformError);
}
