// LZX streams of both encoders, read back by calibre's own LZX decoder (run by run, and
// through its LIT reader's section decompression) and by upstream libmspack, plus the exact
// layout of stored frames, the reset table and the control record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lit/Lzx.h"
#include "support/TempDir.h"

namespace quillory::kestrune::lit {
namespace {

// Builds the value from the highest byte down, shifting each earlier result left by 8, so the byte
// at `at` ends up least significant. For example, the bytes 28 00 00 00 read as 40. `s.at` throws
// std::out_of_range if the field runs past the end of the string.
std::uint64_t LittleEndianAt(const std::string& s, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s.at(at + i));
    return v;
}

std::uint64_t U64At(const std::string& s, std::size_t at) { return LittleEndianAt(s, at, 8); }
std::uint64_t U32At(const std::string& s, std::size_t at) { return LittleEndianAt(s, at, 4); }

// Gives two uppercase digits per byte with single spaces between them and no trailing space, so
// results compare directly with strings such as the frame heads below; empty input gives an empty
// string.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        if (!hex.empty()) hex += ' ';
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// The same seed always gives the same bytes, because each byte is the low 8 bits of one mt19937
// draw; every named case therefore encodes identical data on every run.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// Book-like markup: tags with attributes, words from a small vocabulary, Latin-1 letters,
// entities and a few control bytes as in binary markup.
std::string Markup(std::size_t size, unsigned seed) {
    // There are 29 entries, matching the `% 29` below. The literal is split after \xDF because `e`
    // is a hex digit and would otherwise be read as part of that escape.
    static const char* const words[] = {"the", "of", "and", "to", "a", "in", "that", "was", "he", "it",
                                        "his", "with", "as", "had", "for", "lantern", "harbour", "quietly",
                                        "winter", "letters", "r\xE9sum\xE9", "na\xEFve", "Stra\xDF" "e",
                                        "morning", "&amp;", "&#8212;", "said", "river", "cannot"};
    static const char* const tags[] = {"<p class=\"body\">", "</p>\r\n", "<em>", "</em>", "<h2 id=\"c",
                                       "<a href=\"ch", "\x01\x02\x05", "<span style=\"font-size:small\">",
                                       "</span>", "<br />\r\n"};
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(size + 64);
    while (s.size() < size) {
        // About 12 draws in 100 emit a tag and the rest a word. The words end with ". " when r is
        // 17, 34, 51, 68 or 85, and with a space otherwise.
        const unsigned r = rng() % 100;
        if (r < 12) {
            s += tags[rng() % 10];
            // Completes an open attribute value with a number from 0 to 399 and a closing `">`.
            if (s.back() == 'c' || s.back() == 'h') s += std::to_string(rng() % 400) + "\">";
        } else {
            s += words[rng() % 29];
            s += (r % 17 == 0) ? ". " : " ";
        }
    }
    // The last token can overshoot the target, and the reserve of size + 64 covers that overshoot.
    // Cutting back makes the length exact, which the boundary cases such as 32767 and 131073
    // depend on.
    s.resize(size);
    return s;
}

// The name serves both as the file stem in the calibre folder and as the key of its verdict;
// output is the encoder's result for input.
struct DecodeCase {
    std::string name;
    std::string input;
    LzxOutput output;
};

// Writes every case with its reset table and control record to one folder and decodes them
// all in one calibre run; answers calibre's verdict per case name ("OK" or "FAIL ...").
std::map<std::string, std::string> DecodeWithCalibre(const std::vector<DecodeCase>& cases) {
    test::TempDir folder;
    for (const DecodeCase& c : cases) {
        folder.write(c.name + ".in", c.input);
        folder.write(c.name + ".lzx", c.output.data);
        // The reset table is derived from this case's frame offsets and input size, while the
        // control record written next is the same for every case.
        folder.write(c.name + ".rt", LzxResetTable(c.output, c.input.size()));
        folder.write(c.name + ".ctl", LzxControlData());
    }
    const std::string script = std::string(QUILLORY_FIXTURES_DIR) + "/kestrune/lit/calibre_lzx_decode.py";
    // The 2>&1 sends calibre's error text into the captured output, so a failed run prints its
    // reason in the status check below.
    const std::string command = "calibre-debug -e '" + script + "' '" + folder.path() + "' 2>&1";
    std::map<std::string, std::string> verdicts;
    FILE* pipe = popen(command.c_str(), "r");
    // If the pipe cannot be opened the map stays empty, and every case then fails on its missing
    // verdict instead of on a crash.
    if (!pipe) return verdicts;
    std::string text;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << "calibre-debug failed (is calibre installed?):\n" << text;
    // Each output line is split at its first space into case name and verdict. Lines without a
    // space are ignored, and a later line for the same name overwrites an earlier one.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) verdicts[line.substr(0, space)] = line.substr(space + 1);
        start = end + 1;
    }
    return verdicts;
}

// Every edge of the framing (empty, one byte, around a frame and a reset run, several runs)
// and every kind of input (markup, noise, one byte repeated, a repeated phrase, repeats a
// whole window back), each encoded both ways.
const std::vector<DecodeCase>& EdgeCases() {
    // The static initialiser encodes every input only once, and the three tests that call this
    // share the result.
    static const std::vector<DecodeCase> all = [] {
        struct Input {
            std::string name;
            std::string bytes;
        };
        // The sizes straddle 32768-byte frames and 131072-byte reset runs (four frames each). For
        // example, 131073 bytes needs 5 frames across 2 runs.
        const std::vector<Input> inputs = {
            {"empty", ""},
            {"one-byte", "x"},
            {"frame-less-one", Markup(32767, 1)},
            {"one-frame", Markup(32768, 2)},
            {"frame-plus-one", Markup(32769, 3)},
            {"run-less-one", Markup(131071, 4)},
            {"one-run", Markup(131072, 5)},
            {"run-plus-one", Markup(131073, 6)},
            {"several-runs", Markup(400001, 7)},
            {"random", RandomBytes(300000, 8)},
            {"zeros", std::string(270000, '\0')},
            {"repeated-phrase", [] {
                 std::string s;
                 while (s.size() < 200000) s += "All work and no play. ";
                 return s;
             }()},
            // Text with long-distance repeats: the second half copies the first, 100 KB back.
            {"far-repeats", [] {
                 const std::string half = Markup(100000, 9);
                 return half + half + RandomBytes(999, 10);
             }()},
            {"odd-tail", Markup(3 * 32768 + 4501, 11)},
        };
        std::vector<DecodeCase> cases;
        for (const Input& in : inputs) {
            // Each input becomes two cases, prefixed stored- and compressed-, which keeps every
            // file name and verdict key unique.
            cases.push_back({"stored-" + in.name, in.bytes, LzxEncode(in.bytes, LzxMode::Stored)});
            cases.push_back({"compressed-" + in.name, in.bytes, LzxEncode(in.bytes, LzxMode::Compressed)});
        }
        return cases;
    }();
    return all;
}

TEST(LzxTest, EveryEdgeCaseIsFramedAsTheResetTableSays) {
    for (const DecodeCase& c : EdgeCases()) {
        SCOPED_TRACE(c.name);
        // Rounds up: 0 bytes gives 0 frames, 32768 gives 1 and 32769 gives 2.
        const std::size_t frames = (c.input.size() + 32767) / 32768;
        ASSERT_EQ(c.output.frameOffsets.size(), frames);
        if (frames) {
            EXPECT_EQ(c.output.frameOffsets[0], 0u);
        }
        EXPECT_EQ(c.input.empty(), c.output.data.empty());
        EXPECT_EQ(c.output.data.size() % 2, 0u) << "every frame ends on a 16-bit word";
    }
}

TEST(LzxTest, CalibreDecodesEveryEdgeCase) {
    const std::vector<DecodeCase>& cases = EdgeCases();
    // Every case is decoded in a single calibre run, so each verdict has to be looked up by name.
    const std::map<std::string, std::string> verdicts = DecodeWithCalibre(cases);
    for (const DecodeCase& c : cases) {
        const auto it = verdicts.find(c.name);
        ASSERT_NE(it, verdicts.end()) << c.name << ": no verdict from calibre";
        EXPECT_EQ(it->second, "OK") << c.name;
    }
}

// Writes the low byte first, as the cabinet format requires.
void Put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Low 16 bits first, then the high 16 bits, giving 4 little-endian bytes.
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A cabinet that holds an LZX stream the way the LIT reader sees it: one folder (a fresh
// decoder) per reset run, one data block per frame with that frame's compressed bytes, and
// one file per folder. Upstream libmspack (under cabextract) checks the framing more strictly
// than calibre's copy of the decoder: a match running past its frame is an error there.
std::string Cabinet(const std::string& input, const LzxOutput& out) {
    const std::size_t frames = out.frameOffsets.size();
    // Four frames form one reset run and one folder. For example, 13 frames (400001 bytes) give 4
    // folders.
    const std::size_t folders = (frames + 3) / 4;
    // A 36-byte fixed header followed by an 8-byte entry per folder.
    const std::size_t headerSize = 36 + 8 * folders;
    std::string files;
    for (std::size_t f = 0; f < folders; ++f) {
        // Each file holds its run's uncompressed bytes, 131072 except in the last run, which takes
        // the remainder.
        Put32(files, static_cast<std::uint32_t>(std::min<std::size_t>(131072, input.size() - f * 131072)));
        Put32(files, 0);                      // offset in the folder
        Put16(files, static_cast<unsigned>(f));
        Put16(files, 0x5921);                 // date
        Put16(files, 0);                      // time
        Put16(files, 0x20);                   // attributes
        char name[32];
        std::snprintf(name, sizeof name, "run%04zu", f);
        files += name;
        files += '\0';
    }
    std::string data;
    std::vector<std::uint32_t> folderStarts;
    for (std::size_t k = 0; k < frames; ++k) {
        // A folder's start is the absolute offset of its first data block. This is why the file
        // entries are built before the data: their length is already known here.
        if (k % 4 == 0) folderStarts.push_back(static_cast<std::uint32_t>(headerSize + files.size() + data.size()));
        const std::size_t begin = out.frameOffsets[k];
        // A frame ends where the next one begins, and the last frame ends at the end of the
        // stream.
        const std::size_t end = k + 1 < frames ? out.frameOffsets[k + 1] : out.data.size();
        Put32(data, 0);  // no checksum
        Put16(data, static_cast<unsigned>(end - begin));
        // The uncompressed count of this frame, for example 4501 for the last frame of odd-tail.
        Put16(data, static_cast<unsigned>(std::min<std::size_t>(32768, input.size() - k * 32768)));
        data.append(out.data, begin, end - begin);
    }
    std::string cab = "MSCF";
    Put32(cab, 0);
    // The total cabinet size, which is the header plus the file entries plus the data blocks.
    Put32(cab, static_cast<std::uint32_t>(headerSize + files.size() + data.size()));
    Put32(cab, 0);
    Put32(cab, static_cast<std::uint32_t>(headerSize));  // first file entry
    Put32(cab, 0);
    // Version bytes, minor first and then major.
    cab += '\x03';
    cab += '\x01';
    // The folder count is written twice because there is one file per folder, so the file count is
    // the same.
    Put16(cab, static_cast<unsigned>(folders));
    Put16(cab, static_cast<unsigned>(folders));
    // Flags, set ID and cabinet index are all zero for a single standalone cabinet.
    Put16(cab, 0);
    Put16(cab, 0);
    Put16(cab, 0);
    for (std::size_t f = 0; f < folders; ++f) {
        Put32(cab, folderStarts[f]);
        // The number of data blocks in this folder; the last folder may hold fewer. For example,
        // 13 frames split as 4, 4, 4 and 1.
        Put16(cab, static_cast<unsigned>(std::min<std::size_t>(4, frames - 4 * f)));
        Put16(cab, 0x1103);  // LZX, window 2^17
    }
    return cab + files + data;
}

TEST(LzxTest, UpstreamLibmspackDecodesEveryEdgeCase) {
    test::TempDir folder;
    for (const DecodeCase& c : EdgeCases()) {
        if (c.input.empty()) continue;  // a cabinet holds at least one folder
        const std::string path = folder.write(c.name + ".cab", Cabinet(c.input, c.output));
        // With -p, cabextract writes every file to stdout in order, so the concatenated runs must
        // reproduce the whole input. Any error text is also merged into this output.
        const std::string command = "cabextract -q -p '" + path + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        std::string decoded;
        char buffer[65536];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) decoded.append(buffer, n);
        const int status = pclose(pipe);
        EXPECT_EQ(status, 0) << c.name << " (is cabextract installed?): " << decoded.substr(0, 300);
        // Comparing inside EXPECT_TRUE keeps a failure message down to the sizes and first 200
        // bytes instead of printing both whole strings.
        EXPECT_TRUE(decoded == c.input) << c.name << ": decoded " << decoded.size() << " bytes of " << c.input.size()
                                        << "; " << decoded.substr(0, 200);
    }
}

TEST(LzxTest, CompressedSizes) {
    // Markup shrinks well; random bytes grow only by the code tables and framing.
    const std::string markup = Markup(400000, 12);
    const std::size_t markupSize = LzxEncode(markup, LzxMode::Compressed).data.size();
    // 400000 bytes of markup must shrink below 140000 bytes.
    EXPECT_LT(markupSize, markup.size() * 35 / 100) << markupSize;

    const std::string noise = RandomBytes(400000, 13);
    const std::size_t noiseSize = LzxEncode(noise, LzxMode::Compressed).data.size();
    // Noise may grow by less than 2%, which for 400000 bytes means staying under 408000.
    EXPECT_LT(noiseSize, noise.size() + noise.size() / 50) << noiseSize;

    EXPECT_LT(LzxEncode(std::string(1 << 20, 'a'), LzxMode::Compressed).data.size(), 2000u);
}

// Complete (Kraft sum exactly 1), within the limit, every used symbol coded and no unused one.
void ExpectCompleteCode(const std::vector<std::uint32_t>& freq, const std::vector<std::uint8_t>& lengths, int limit) {
    ASSERT_EQ(lengths.size(), freq.size());
    std::uint64_t kraft = 0;
    int used = 0;
    for (std::size_t s = 0; s < freq.size(); ++s) {
        EXPECT_LE(lengths[s], limit) << "symbol " << s;
        if (freq[s]) {
            EXPECT_GT(lengths[s], 0) << "symbol " << s;
            ++used;
        }
        // Each code length L adds 2^(32-L), so a complete code sums to exactly 2^32. A length of 0
        // means the symbol is absent and adds nothing.
        if (lengths[s]) kraft += std::uint64_t{1} << (32 - lengths[s]);
    }
    // A single used symbol gets two length-1 codes, summing to 1/2 + 1/2; the partner is unused,
    // so the unused-symbol check is skipped in this case.
    if (used == 1) {
        EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 1), 2) << "a lone symbol gets one partner";
    } else if (used > 1) {
        for (std::size_t s = 0; s < freq.size(); ++s) EXPECT_TRUE(freq[s] || !lengths[s]) << "symbol " << s;
    }
    // With no symbol used, every length must be 0.
    EXPECT_EQ(kraft, used ? std::uint64_t{1} << 32 : 0);
}

TEST(LzxTest, CodeLengthsAreCompleteOptimalAndLimited) {
    std::vector<std::uint32_t> fibonacci = {1, 1};
    while (fibonacci.size() < 30) fibonacci.push_back(fibonacci.end()[-1] + fibonacci.end()[-2]);
    // 528 main-tree symbols are 256 literals plus 8 for each of the 34 position slots of a 2^17
    // window.
    std::vector<std::uint32_t> mainTree(528, 0);
    std::mt19937 rng(16);
    // About a third of the symbols get frequency 0, because a draw divisible by 3 zeroes the
    // symbol, and the rest get 0 to 4999.
    for (auto& f : mainTree) f = rng() % 3 ? rng() % 5000 : 0;
    const std::vector<std::uint32_t> pretree(fibonacci.begin(), fibonacci.begin() + 20);

    struct Case {
        const char* name;
        std::vector<std::uint32_t> freq;
        int limit;
        std::vector<std::uint8_t> expected;  // empty: only the code properties are checked
    };
    // Textbook check: lengths 4, 4, 3, 3, 3 and 1 sum to 2/16 + 3/8 + 1/2 = 1. The one-symbol rows
    // pair the symbol with symbol 0, or with symbol 1 when 0 is the one used.
    const std::vector<Case> cases = {
        {"no symbol used", {0, 0, 0, 0, 0}, 16, {0, 0, 0, 0, 0}},
        {"one symbol used", {0, 0, 7, 0}, 16, {1, 0, 1, 0}},
        {"only symbol 0 used", {9, 0, 0}, 16, {1, 1, 0}},
        {"two symbols", {3, 5}, 16, {1, 1}},
        {"textbook example", {5, 9, 12, 13, 16, 45}, 16, {4, 4, 3, 3, 3, 1}},
        {"Fibonacci unlimited: depth 29", fibonacci, 32, {}},
        {"Fibonacci limited to 16", fibonacci, 16, {}},
        {"pretree limited to 15", pretree, 15, {}},
        {"main tree, random", mainTree, 16, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> lengths = LzxCodeLengths(c.freq, c.limit);
        ExpectCompleteCode(c.freq, lengths, c.limit);
        if (!c.expected.empty()) {
            EXPECT_EQ(lengths, c.expected);
        }
    }
    const auto unlimited = LzxCodeLengths(fibonacci, 32);
    EXPECT_EQ(*std::max_element(unlimited.begin(), unlimited.end()), 29);
    // Limiting costs a little, never more than a flat 5-bit code of the 30 symbols.
    const auto limited = LzxCodeLengths(fibonacci, 16);
    std::uint64_t bits = 0, total = 0;
    for (std::size_t s = 0; s < fibonacci.size(); ++s) {
        bits += std::uint64_t{fibonacci[s]} * limited[s];
        total += fibonacci[s];
    }
    // The weighted length under the 16-bit limit must stay below 5 bits per occurrence, which is
    // the cost of a flat code for 30 symbols.
    EXPECT_LT(bits, total * 5);
    // Three symbols cannot all fit in 1-bit codes, since only two exist, so a limit of 1 has to be
    // rejected.
    EXPECT_THROW(LzxCodeLengths({1, 2, 3}, 1), std::invalid_argument);
}

TEST(LzxTest, StoredFramesLayout) {
    struct Case {
        std::size_t size;
        std::vector<std::string> frameHeads;  // the first 4 bytes of every frame
    };
    const std::vector<Case> cases = {
        {536, {"00 30 80 21"}},
        {32768, {"08 30 00 00"}},
        {2 * 32768 + 4501, {"08 30 00 00", "10 60 00 00", "02 60 A0 32"}},
        {4 * 32768 + 1, {"08 30 00 00", "10 60 00 00", "10 60 00 00", "10 60 00 00", "00 30 10 00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string input = Markup(c.size, 14);
        const LzxOutput out = LzxEncode(input, LzxMode::Stored);
        ASSERT_EQ(out.frameOffsets.size(), c.frameHeads.size());
        std::size_t expectedSize = 0;
        for (std::size_t f = 0; f < c.frameHeads.size(); ++f) {
            const std::size_t at = out.frameOffsets[f];
            EXPECT_EQ(at, expectedSize);
            EXPECT_EQ(Hex(out.data.substr(at, 4)), c.frameHeads[f]) << "frame " << f;
            // After the 4-byte head come three 32-bit words, R0 to R2, each equal to 1.
            for (int r = 0; r < 3; ++r) EXPECT_EQ(U32At(out.data, at + 4 + 4 * r), 1u) << "R" << r;
            const std::size_t length = std::min<std::size_t>(32768, c.size - f * 32768);
            // Raw input follows at offset 16, after the 4-byte head and the 12 bytes of R values.
            EXPECT_EQ(out.data.substr(at + 16, length), input.substr(f * 32768, length));
            // A frame takes 16 bytes plus its length plus one pad byte when that length is odd.
            // For example, 2*32768 + 4501 gives frames of 32784, 32784 and 4518 bytes.
            expectedSize += 16 + length + (length & 1);
        }
        EXPECT_EQ(out.data.size(), expectedSize);
    }
    EXPECT_TRUE(LzxEncode("", LzxMode::Stored).data.empty());
}

TEST(LzxTest, ResetTableAndControlData) {
    // 70000 bytes make 3 frames: 32768, 32768 and 4464 bytes.
    const std::string input = Markup(70000, 15);
    const LzxOutput out = LzxEncode(input, LzxMode::Stored);
    const std::string table = LzxResetTable(out, input.size());
    // A 40-byte header plus one 8-byte entry per frame, so 64 bytes for 3 frames.
    ASSERT_EQ(table.size(), 40u + 3 * 8);
    EXPECT_EQ(Hex(table.substr(0, 16)), "03 00 00 00 03 00 00 00 08 00 00 00 28 00 00 00");
    EXPECT_EQ(U64At(table, 16), 70000u);
    EXPECT_EQ(U64At(table, 24), out.data.size());
    EXPECT_EQ(U64At(table, 32), 0x8000u);
    // The entries are the frame offsets. Each full stored frame is 32768 + 16 bytes with no
    // padding, so they sit at 0, 32784 and 65568.
    EXPECT_EQ(U64At(table, 40), 0u);
    EXPECT_EQ(U64At(table, 48), 32768u + 16);
    EXPECT_EQ(U64At(table, 56), 2 * (32768u + 16));

    EXPECT_TRUE(LzxResetTable(LzxEncode("", LzxMode::Compressed), 0).empty());
    // 200000 bytes would need 7 frames, but the output has only 3, so this size does not match it.
    EXPECT_THROW(LzxResetTable(out, 200000), std::invalid_argument);

    EXPECT_EQ(Hex(LzxControlData()),
              "07 00 00 00 4C 5A 58 43 03 00 00 00 04 00 00 00 04 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00");
}

}  // namespace
}  // namespace quillory::kestrune::lit
