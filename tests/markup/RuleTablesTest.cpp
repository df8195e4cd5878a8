/*
 * Checks the conversion rule tables returned by Rules(): the row count of each table, the entity
 * table's name=number rows and their strict ordinal order, and the lookups built on the tables.
 * Tag lookups are expected to ignore letter case, entity lookups to try the exact name first and
 * fall back to ignoring case, and the two escaping functions to keep the references and tags the
 * tables know while turning every other ampersand or angle bracket into text.
 */
#include <gtest/gtest.h>

#include <set>

#include "markup/RuleTables.h"

namespace quillory {
namespace {

TEST(RuleTables, HoldTheirRowsInTableOrder) {
    const ConversionRules& r = Rules();
    // The counts pin each table's size, so adding or removing a row means updating the number
    // here.
    EXPECT_EQ(r.allowedAttributes.Count(), 50u);
    EXPECT_EQ(r.verbatimTags.Count(), 8u);
    EXPECT_EQ(r.tagReplacements.Count(), 16u);
    EXPECT_EQ(r.droppedTags.Count(), 6u);
    EXPECT_EQ(r.emptyElements.Count(), 5u);
    // ASSERT rather than EXPECT, because the indexed checks below would read past the end of a
    // shorter table.
    ASSERT_EQ(r.entityTable.Count(), 269u);

    EXPECT_EQ(r.entityTable[0], "AElig=198");
    EXPECT_EQ(r.entityTable[1], "AMP=38");
    // A zero-width space stays one: its number is 8203, not the 203 of "E" with diaeresis.
    EXPECT_EQ(r.entityTable[268], "zwsp=8203");
    // Ordinal order of the names: every capital before every small letter.
    for (std::size_t i = 1; i < r.entityTable.Count(); ++i) {
        const std::string& a = r.entityTable[i - 1];
        const std::string& b = r.entityTable[i];
        EXPECT_LT(a.substr(0, a.find('=')), b.substr(0, b.find('='))) << "row " << i;
    }
    // Every row is name=number.
    for (const std::string& row : r.entityTable) {
        const std::size_t eq = row.find('=');
        ASSERT_NE(eq, std::string::npos) << row;
        // After the first '=' nothing but decimal digits may follow.
        EXPECT_EQ(row.find_first_not_of("0123456789", eq + 1), std::string::npos) << row;
    }
    // No tag has two rows.
    std::set<std::string> tags;
    for (const std::string& row : r.allowedAttributes) tags.insert(row.substr(0, row.find('=')));
    // Fifty distinct tag names over fifty rows means no tag name is repeated.
    EXPECT_EQ(tags.size(), 50u);
}

TEST(RuleTables, Lookups) {
    // Tag lookups ignore letter case, and "/html" is an end tag that is not in the verbatim table.
    EXPECT_TRUE(IsVerbatimTag("!doctype"));
    EXPECT_TRUE(IsVerbatimTag("?XML-stylesheet"));
    EXPECT_FALSE(IsVerbatimTag("/html"));
    EXPECT_TRUE(IsDroppedTag("/TFOOT"));
    EXPECT_FALSE(IsDroppedTag("table"));
    EXPECT_TRUE(IsEmptyElement("link"));
    EXPECT_FALSE(IsEmptyElement("meta"));
    // A replacement exists for the start tag only: the end tag "/plaintext" returns null, as does
    // a tag with no row.
    ASSERT_NE(TagReplacement("plaintext"), nullptr);
    EXPECT_EQ(*TagReplacement("plaintext"), "span style=\"font-family:monospace;\"");
    EXPECT_EQ(TagReplacement("font"), nullptr);
    EXPECT_EQ(TagReplacement("/plaintext"), nullptr);
    // The attribute names come joined with '|', and the tag may be given in upper case.
    EXPECT_EQ(AllowedAttributeNames("TD"), "class|id|lang|style|align|bgcolor|colspan|height|nowrap|rowspan|valign|width");
    EXPECT_EQ(AllowedAttributeNames("tr"), "bgcolor|valign");
    EXPECT_EQ(AllowedAttributeNames("th"), "class|id|lang|style|align|bgcolor|colspan|height|nowrap|rowspan|scope|valign|width");
}

TEST(RuleTables, EntityNumbersExactNameFirstThenIgnoringCase) {
    const struct {
        const char* name;
        const char* number;
    } cases[] = {
        {"eacute", "233"}, {"Eacute", "201"}, {"EACUTE", "201"}, {"amp", "38"}, {"lt", "60"},
        {"gt", "62"},      {"quot", "34"},    {"QUOT", "34"},     {"OElig", "338"}, {"oelig", "339"},
        {"thetasym", "977"}, {"zwsp", "8203"}, {"foo", ""},       {"", ""},
    };
    // The exact name wins, so "eacute" and "Eacute" give different numbers; "EACUTE" matches only
    // when case is ignored and gets the capitalised row's number; an unknown or empty name gives
    // the empty string.
    for (const auto& c : cases) EXPECT_EQ(EntityNumber(c.name), c.number) << c.name;
}

TEST(RuleTables, ReferencesAndLooseAmpersands) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"&amp; &lt; &eacute; &Eacute; &#233; &#x41;", "&amp; &lt; &eacute; &Eacute; &#233; &#x41;"},
        {"&foo; &; &#; &#x; &233; &#12a;", "&amp;foo; &amp;; &amp;#; &amp;#x; &amp;233; &amp;#12a;"},
        {"&amp", "&amp;amp"},
        {"&", "&amp;"},
        {"a&&b", "a&amp;&amp;b"},
        {"&thetasym;", "&thetasym;"},
        {"&#12345678901;", "&amp;#12345678901;"},  // more than ten characters up to the ";"
    };
    // A reference is kept when it is a known name or a decimal or hexadecimal number closed by
    // ';'; every other '&' becomes "&amp;", including one before an unknown name, one without a
    // semicolon and one whose reference runs more than ten characters.
    for (const auto& c : cases) EXPECT_EQ(EscapeLooseAmpersands(c.in), c.out) << c.in;
}

// Typed text keeps the tags the author meant; every other angle bracket is a word's.
TEST(RuleTables, LooseAngleBracketsBecomeText) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<https://fsf.org/>", "&lt;https://fsf.org/&gt;"},
        {"Copyright (C) <year>  <name of author>", "Copyright (C) &lt;year&gt;  &lt;name of author&gt;"},
        {"<program>  <one line to give>", "&lt;program&gt;  &lt;one line to give&gt;"},
        {"<b>bold</b> and <B>BOLD</B>", "<b>bold</b> and <B>BOLD</B>"},
        {"one<br>two<br/>three<br />", "one<br>two<br/>three<br />"},
        {"<a href=\"Q&A.htm\" name='x' class=c>x</a>", "<a href=\"Q&amp;A.htm\" name='x' class=c>x</a>"},
        {"<a href=\"x>y\">z</a>", "<a href=\"x>y\">z</a>"},             // a quoted ">" ends no tag
        {"1 < 2 and 3 > 2", "1 &lt; 2 and 3 &gt; 2"},
        {"<b\r\nbold</b>", "&lt;b\r\nbold</b>"},                       // a tag stays on its line
        {"<b x=\"1\"y>", "&lt;b x=\"1\"y&gt;"},                          // attributes part with blanks
        {"</b x>", "&lt;/b x&gt;"},                                      // an end tag holds only its name
        {"<bold>", "&lt;bold&gt;"},                                      // a longer name is another name
        {"<?xml version=\"1.0\"?> <!-- note -->", "<?xml version=\"1.0\"?> <!-- note -->"},
        {"<", "&lt;"},
        {"Q & A, <short>", "Q &amp; A, &lt;short&gt;"},
    };
    // A tag stays markup only when its name is known exactly, its attributes are parted by blanks,
    // it ends on the line it starts, and an end tag holds its name alone; inside a kept tag a bare
    // '&' in an attribute value is still escaped.
    for (const auto& c : cases) EXPECT_EQ(EscapeLooseMarkup(c.in), c.out) << c.in;
    // Title text escapes every angle bracket, whether or not it begins a known tag.
    EXPECT_EQ(EscapeTitleText("Q & A, <b>short</b>"), "Q &amp; A, &lt;b&gt;short&lt;/b&gt;");
}

}  // namespace
}  // namespace quillory
