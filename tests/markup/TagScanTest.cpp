#include <gtest/gtest.h>

#include <random>
#include <string>

#include "markup/TagScan.h"

using namespace quillory;

namespace {

// The search as it reads: the first place at or after from where every character of the
// needle stands, the text's ASCII letters folded to lower case.
std::size_t PlainSearch(std::string_view text, std::string_view needle, std::size_t from) {
    for (std::size_t at = from; at + needle.size() <= text.size(); ++at) {
        std::size_t k = 0;
        while (k < needle.size() && FoldAscii(static_cast<unsigned char>(text[at + k])) == needle[k]) ++k;
        if (k == needle.size()) return at;
    }
    return std::string_view::npos;
}

}  // namespace

// The search looks at 16 places at a time in long texts: matches on either side of a block's
// edge, at the very end, cut off by the end, and in either case are found as one place at a
// time finds them, from every start.
TEST(FindLowerCaseNeedle, FindsWhatAPlainSearchFinds) {
    const std::string needles[] = {"<script", "</script", "<meta", "</meta>", "<", "ab", "<!--"};
    // Letters that fold onto each other and characters that only look alike when folded
    // carelessly ('@' and '`', '[' and '{', bytes above 0x7F).
    const std::string alphabet = "<</>sScCrRiIpPtTmMeEaAb@`[{!-\xC3\xE3 ";
    std::mt19937 random(27);
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 70, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        const std::string& needle = needles[round % std::size(needles)];
        if (round % 5 == 0 && text.size() >= needle.size()) {
            // A sure match, in mixed case, somewhere (often across a block edge or at the end).
            std::string placed = needle;
            for (char& c : placed)
                if (random() % 2 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            text.replace(random() % (text.size() - needle.size() + 1), needle.size(), placed);
        }
        for (std::size_t from = 0; from <= text.size() + 1; from += 1 + random() % 7)
            ASSERT_EQ(FindLowerCaseNeedle(text, needle, from), PlainSearch(text, needle, from))
                << "text \"" << text << "\", needle \"" << needle << "\", from " << from;
    }
}
