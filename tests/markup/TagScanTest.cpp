#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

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
        std::string text(random() % 200, ' ');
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

// The one-pass search of several needles finds every place a plain search finds, in long
// texts (across blocks of 32) and at their very ends.
TEST(FindLowerCaseNeedlePlaces, FindsEveryPlaceAPlainSearchFinds) {
    const std::vector<std::string_view> needles = {"<html", "</html>", "<script", "<meta", "</meta>"};
    const std::string alphabet = "<</>hHtTmMlLsScCrRiIpPeEaA@`[{\xC3\xE3 ";
    std::mt19937 random(28);
    for (int round = 0; round < 2000; ++round) {
        std::string text(random() % 300, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        for (int placed = 0; placed < 3; ++placed) {
            const std::string_view needle = needles[random() % needles.size()];
            if (text.size() < needle.size()) break;
            std::string mixed(needle);
            for (char& c : mixed)
                if (random() % 2 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            text.replace(random() % (text.size() - needle.size() + 1), needle.size(), mixed);
        }
        const auto places = FindLowerCaseNeedlePlaces(text, needles);
        ASSERT_EQ(places.size(), needles.size());
        for (std::size_t k = 0; k < needles.size(); ++k) {
            std::vector<std::size_t> expected;
            for (std::size_t at = PlainSearch(text, needles[k], 0); at != std::string::npos;
                 at = PlainSearch(text, needles[k], at + 1))
                expected.push_back(at);
            ASSERT_EQ(places[k], expected) << "text \"" << text << "\", needle \"" << needles[k] << "\"";
        }
    }
}
