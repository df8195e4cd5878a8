/*
 * Table-driven tests of the text search and editing helpers. Positions are 1-based and 0 means not
 * found. Match 0 ignores case, 1 is exact, and any other value matches nothing. Start positions
 * outside the text are clamped rather than refused, and the table comments trace each clamp.
 */
#include <gtest/gtest.h>

#include "text/TextUtils.h"

using namespace quillory;

struct FindCase {
    const char* needle;
    const char* text;
    int start;
    int mode;  // 0 ignoring case, 1 exact, others match nothing
    // The expected answer, used by both the forward and the backward table.
    int forward;
};

// The start position itself is searched: "ab" in "xxabxab" exact from 3 finds 3, but from 4 it
// skips that match and finds 6.
TEST(FindText, PositionsModesAndClamping) {
    const FindCase cases[] = {
        {"c", "abc", 10, 0, 3},        // start lowered to the last possible position
        {"b", "abc", 10, 0, 0},        // ...and the scan runs forward from there
        {"b", "abc", -5, 0, 2},        // start below 1 searches from the beginning
        {"ABC", "xabc", 1, 0, 2},
        {"ABC", "xabc", 1, 1, 0},
        {"ABC", "xabc", 1, 2, 0},
        {"\xE9", "\xC9", 1, 0, 0},     // only ASCII letters fold
        {"abcd", "abc", 1, 0, 0},      // needle longer than the text
        {"", "abc", 1, 0, 0},
        {"a", "", 1, 0, 0},
        {"ab", "xxabxab", 4, 1, 6},
        {"ab", "xxabxab", 3, 1, 3},
        {"<", "<<", 2, 0, 2},
        {"z", "Z", 1, 0, 1},
        {"1", "a1", 1, 0, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindText(c.needle, c.text, c.start, static_cast<Match>(c.mode)), c.forward)
            << c.needle << " in " << c.text << " from " << c.start << " mode " << c.mode;
}

// The answer is the highest match that begins at or before start. A start past the last place the
// needle fits is lowered to it, so 99 becomes 4 for "AB" in "xabab". A start below the needle's
// length is raised to that length.
TEST(FindTextBackward, PositionsAndClamping) {
    const FindCase cases[] = {
        {".", "file.", 5, 0, 5},
        {".", "a.b.c", 5, 0, 4},
        {".", "a.b.c", 0, 0, 0},       // start 0 raised to the needle's length (1): 'a'
        {"b.", "a.b.c", 0, 0, 0},      // raised to 2: '.b' no, 'a.' no
        {".b", "a.b.c", 0, 0, 2},
        {"AB", "xabab", 99, 0, 4},
        {"AB", "xabab", 99, 1, 0},
        {"AB", "xabab", 99, 7, 0},
        {"abcd", "abc", 3, 0, 0},
        {"", "abc", 3, 0, 0},
        {"a", "", 3, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindTextBackward(c.needle, c.text, c.start, static_cast<Match>(c.mode)), c.forward)
            << c.needle << " in " << c.text << " from " << c.start;
}

// Matching runs left to right and never rescans inserted text: "aa" to "a" in "aaaa" gives "aa",
// and "ab" in "aab" is found at 2. An empty needle, an empty text or a needle longer than the text
// leaves the text unchanged.
TEST(ReplaceText, Cases) {
    struct Case {
        const char* needle;
        const char* replacement;
        std::string text;
        int mode;
        // A flag, mapped to Replace::All or Replace::First at the call.
        unsigned char all;
        std::string expected;
    } cases[] = {
        {"ab", "X", "aab", 0, 1, "aX"},
        {"b", "X", "bb", 0, 1, "XX"},
        {"b", "X", "b", 0, 1, "X"},
        {"\r\n", "<br />\r\n", "a\r\n\r\n", 1, 1, "a<br />\r\n<br />\r\n"},
        {"=", "=\"", "a=b=c", 0, 0, "a=\"b=c"},
        {"b", "X", "abc", 3, 1, "abc"},
        {"b", "", "abcb", 0, 1, "ac"},
        {"B", "x", "abBb", 0, 1, "axxx"},
        {"B", "x", "abBb", 1, 1, "abxb"},
        {"aa", "a", "aaaa", 0, 1, "aa"},
        {"", "x", "abc", 0, 1, "abc"},
        {"x", "y", "", 0, 1, ""},
        {"abcd", "y", "abc", 0, 1, "abc"},
    };
    for (auto& c : cases) {
        std::string t = c.text;
        // The text is edited in place, so each case works on its own copy.
        ReplaceText(c.needle, c.replacement, t, static_cast<Match>(c.mode), c.all ? Replace::All : Replace::First);
        EXPECT_EQ(t, c.expected) << c.needle << " in " << c.text;
    }
}

TEST(SplitPair, SplitsAtFirstAndKeepsOutputsWhenAbsent) {
    std::string l = "old", r = "older";
    // The text is split at the first separator; the rest, later "=" included, goes right.
    SplitPair("key=value=x", "=", l, r);
    EXPECT_EQ(l, "key");
    EXPECT_EQ(r, "value=x");
    // When the separator is absent, including in empty text, both outputs keep their earlier
    // values.
    SplitPair("novalue", "=", l, r);
    EXPECT_EQ(l, "key");
    EXPECT_EQ(r, "value=x");
    SplitPair("", "=", l, r);
    EXPECT_EQ(l, "key");
    SplitPair("=x", "=", l, r);
    EXPECT_EQ(l, "");
    EXPECT_EQ(r, "x");
    // The separator is matched ignoring case.
    SplitPair("aSEPb", "sep", l, r);  // separator found ignoring case
    EXPECT_EQ(l, "a");
    EXPECT_EQ(r, "b");
}

// The extension is taken from the last dot and lowered, with trailing spaces kept. A name with no
// dot gives the whole name lowered, and text of only spaces gives "".
TEST(ExtractExtensionLower, Cases) {
    const std::pair<std::string, std::string> cases[] = {
        {"   ", ""},          {"Index.HTML", ".html"}, {"file.", "."},
        {"a.b.TXT", ".txt"},  {"README", "readme"},    {"x.txt ", ".txt "},
        {"", ""},             {"Chapter \xC9.Htm", ".htm"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ExtractExtensionLower(in), out) << in;
}

// CR, LF and CRLF all count as breaks: "a\r\r\n" is "a" and then an empty line, which is dropped.
// Lines of only blanks go; kept lines keep their spaces and each ends in CRLF.
TEST(RemoveBlankLines, Cases) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a\r\r\n \nb", "a\r\nb\r\n"},
        {"a", "a\r\n"},
        {" \r\n\t\r\n", ""},
        {"  a  \n\nb", "  a  \r\nb\r\n"},
        {std::string("a\nb\0c\nd", 7), "a\r\nbc\r\nd\r\n"},  // a NUL goes, the text after it stays
        {"a\r\n", "a\r\n"},
    };
    for (const auto& [in, out] : cases) {
        std::string t = in;
        RemoveBlankLines(t);
        EXPECT_EQ(t, out);
    }
}

// Only runs of adjacent spaces shrink to one, so "a \t b" stays as it is and the two spaces after
// a break become one. Whitespace at either end is trimmed, tabs and breaks included.
TEST(CollapseSpaces, Cases) {
    const std::pair<std::string, std::string> cases[] = {
        {"  a   b  ", "a b"},
        {"a \t b", "a \t b"},
        {"   ", ""},
        {"", ""},
        {"a\r\n  b", "a\r\n b"},
        {"\ta  b\n", "a b"},
    };
    for (const auto& [in, out] : cases) {
        std::string t = in;
        CollapseSpaces(t);
        EXPECT_EQ(t, out) << '[' << in << ']';
    }
}
