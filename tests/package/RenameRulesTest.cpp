#include <gtest/gtest.h>

#include <random>

#include "package/RenameRules.h"
#include "text/StringList.h"
#include "text/TextUtils.h"

using namespace quillory;

namespace {

// The rules applied the slow, obvious way: at every position where a name may begin try
// every rule, keep the longest match that ends where a name may end (on ties the first
// rule written as the text writes the name, else the first rule), replace and skip it.
// In these texts only "=" and the ends part names.
std::string ReferenceApply(const std::string& text, const StringList& rules) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t bestLength = 0;
        std::string bestNew;
        bool bestExact = false;
        const bool mayBegin = i == 0 || text[i - 1] == '=';
        for (const std::string& rule : rules) {
            const std::size_t eq = rule.find('=');
            if (!mayBegin || eq == std::string::npos || eq == 0 || eq < bestLength) continue;
            const bool mayEnd = i + eq == text.size() || (i + eq < text.size() && text[i + eq] == '=');
            if (mayEnd && i + eq <= text.size() && LowerCase(text.substr(i, eq)) == LowerCase(rule.substr(0, eq))) {
                const bool exact = text.compare(i, eq, rule, 0, eq) == 0;
                if (eq == bestLength && (bestExact || !exact)) continue;
                bestLength = eq;
                bestNew = rule.substr(eq + 1);
                bestExact = exact;
            }
        }
        if (bestLength > 0) {
            out += bestNew;
            i += bestLength;
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

TEST(ApplyRenamesToText, LongestMatchAtEachPlaceThenOnBehindIt) {
    const StringList rules{"a.htm=a.htm.xhtml", "data.htm=data.htm.xhtml", "toc.htm=toc.xhtml", "toc.html=toc.xhtml"};
    const std::pair<std::string, std::string> cases[] = {
        {"<a href=\"toc.html\">", "<a href=\"toc.xhtml\">"},            // never toc.xhtmll
        {"<a href=\"toc.htm\">", "<a href=\"toc.xhtml\">"},
        {"data.htm and a.htm", "data.htm.xhtml and a.htm.xhtml"},      // a.htm inside data.htm untouched
        {"data.htm.xhtml", "data.htm.xhtml"},                          // never inside a longer name
        {"Q&amp;a.htm", "Q&amp;a.htm"},
        {"dir/a.htm", "dir/a.htm"},
        {"(a.htm) \"A.htm?x\"", "(a.htm.xhtml) \"a.htm.xhtml?x\""},
        {"A.HTM#part3", "a.htm.xhtml#part3"},                          // case ignored, rule's spelling written
        {"no names here", "no names here"},
        {"a.ht", "a.ht"},                                              // a prefix of an old name is no match
        {"xa.htm", "xa.htm"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        std::string text = in;
        ApplyRenamesToText(text, rules);
        EXPECT_EQ(text, out) << in;
    }
}

TEST(ApplyRenamesToText, FirstRuleWinsAmongEqualOldNamesAndEmptyRulesChangeNothing) {
    std::string text = "see toc.htm";
    ApplyRenamesToText(text, StringList{"toc.htm=toc.htm.xhtml", "toc.htm=toc.xhtml"});
    EXPECT_EQ(text, "see toc.htm.xhtml");
    // Two files whose names differ only in letter case: each name keeps its own rule; a
    // name written in a third way takes the first.
    text = "FAQ.html faq.html Faq.html";
    ApplyRenamesToText(text, StringList{"FAQ.html=FAQ.html.xhtml", "faq.html=faq.html.xhtml"});
    EXPECT_EQ(text, "FAQ.html.xhtml faq.html.xhtml FAQ.html.xhtml");
    text = "see toc.htm.xhtml";
    ApplyRenamesToText(text, StringList{});
    EXPECT_EQ(text, "see toc.htm.xhtml");
    ApplyRenamesToText(text, StringList{"=x", "no rule here"});  // lines without an old name are ignored
    EXPECT_EQ(text, "see toc.htm.xhtml");
    // Bytes beyond ASCII match only themselves.
    text = "caf\xE9.htm CAF\xC9.htm";
    ApplyRenamesToText(text, StringList{"caf\xE9.htm=caf\xE9.htm.xhtml"});
    EXPECT_EQ(text, "caf\xE9.htm.xhtml CAF\xC9.htm");
}

TEST(ApplyRenamesToText, AgreesWithTheObviousMethodOnRandomTexts) {
    std::mt19937 rng(7);
    const std::string alphabet = "abAB.h=";
    auto word = [&](std::size_t maxLength) {
        std::string s;
        const std::size_t n = 1 + rng() % maxLength;
        for (std::size_t i = 0; i < n; ++i) s += "abAB."[rng() % 5];
        return s;
    };
    for (int round = 0; round < 300; ++round) {
        StringList rules;
        const int count = 1 + static_cast<int>(rng() % 8);
        for (int r = 0; r < count; ++r) rules.Add(word(4) + "=" + word(3) + "x");
        rules.Sort();
        std::string text;
        const std::size_t n = rng() % 60;
        for (std::size_t i = 0; i < n; ++i) text += alphabet[rng() % alphabet.size()];
        std::string mine = text;
        ApplyRenamesToText(mine, rules);
        ASSERT_EQ(mine, ReferenceApply(text, rules)) << "text " << text << " rules " << rules.Text();
    }
}

TEST(ApplyRenamesToList, RenamesBothSidesOfEveryLine) {
    StringList titles{"a.htm=About a.htm", "a.htm#x=x", "b.xhtml=b"};
    ApplyRenamesToList(titles, StringList{"a.htm=a.htm.xhtml"});
    EXPECT_EQ(titles, (StringList{"a.htm.xhtml=About a.htm.xhtml", "a.htm.xhtml#x=x", "b.xhtml=b"}));
    StringList empty;
    ApplyRenamesToList(empty, StringList{"a.htm=a.htm.xhtml"});
    EXPECT_TRUE(empty.Empty());
}
