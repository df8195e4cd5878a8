/*
 * Tests the three tag helpers declared in OptimizeXHTML.h, which work on the text between a tag's
 * angle brackets. SplitTag breaks that text into a lower-case name and double-quoted attribute
 * items. IsAttributeAllowed decides whether one item may stay on a given tag. RewriteTag gives the
 * replacement tag text. Each test is a table of inputs and expected results, checked in a loop
 * that adds the input to any failure message.
 */
#include <gtest/gtest.h>

#include "convert/OptimizeXHTML.h"

namespace quillory {
namespace {

// The list is taken by value, so each call fills a list of its own (empty by default). Lines()
// turns the result into a std::vector that EXPECT_EQ can compare and print.
std::vector<std::string> Split(const std::string& tag, StringList items = {}) {
    SplitTag(tag, items);
    return items.Lines();
}

TEST(SplitTag, ItemsAndQuoting) {
    using V = std::vector<std::string>;
    // Each row pairs a tag text with the exact items SplitTag should leave. Quoting rules are
    // checked item by item: "'open" with no closing quote still comes out closed as title="open".
    const struct {
        const char* tag;
        V items;
    } cases[] = {
        {"IMG SRC=\"My Pic.JPG\" ALT=x", V{"img", "src=\"My Pic.JPG\"", "alt=\"x\""}},
        {"FONT COLOR=Red", V{"font", "color=\"red\""}},                // unquoted values fold
        {"BR/", V{"br"}},                                              // a final slash goes
        {"A   HREF=x  ", V{"a", "href=\"x\""}},                        // blank items go
        // a value in single quotes is the same value in double quotes
        {"A TITLE='x Y'", V{"a", "title=\"x Y\""}},
        {"A HREF='#Index-3' CLASS='copiable-anchor'", V{"a", "href=\"#Index-3\"", "class=\"copiable-anchor\""}},
        {"A TITLE='say \"hi\"'", V{"a", "title=\"say &quot;hi&quot;\""}},
        {"A TITLE='open", V{"a", "title=\"open\""}},
        {"A TITLE=\"it's\" ALT=don't", V{"a", "title=\"it's\"", "alt=\"don't\""}},  // elsewhere ordinary
        {"A HREF=\"x\r\ny\" ID=z", V{"a", "href=\"x\"", "y\"", "id=\"z\""}},  // breaks split inside quotes
        {"A HREF=\"x\ny=2\"", V{"a", "href=\"x\"", "y=\"2\""}},
        {"TD NOWRAP WIDTH=\"50%\"", V{"td", "nowrap", "width=\"50%\""}},
        {"P CLASS=", V{"p", "class=\""}},
        {"X A=\"1\"B", V{"x", "a=\"1\"b\""}},
        {"\"STRONG\"", V{"\"STRONG\""}},  // item 1 is folded by RewriteTag, not here
        {" \t ", V{}},
        {"/", V{}},
    };
    // Streaming c.tag after the comparison names the row that failed, since every row runs in the
    // same loop.
    for (const auto& c : cases) EXPECT_EQ(Split(c.tag), c.items) << c.tag;
}

// Empty text is a no-op: the list keeps its earlier "kept" item.
TEST(SplitTag, EmptyTagTextLeavesTheListAlone) {
    StringList items{"kept"};
    SplitTag("", items);
    EXPECT_EQ(items.Count(), 1u);
    // Non-empty text replaces what the list held rather than appending to it, so only "b" is left
    // and "kept" is gone.
    SplitTag("B", items);
    EXPECT_EQ(items.Lines(), std::vector<std::string>{"b"});
}

// In these rows, case does not matter: IMG with SRC passes like img with src. A bare name is
// refused where the same name with an empty quoted value passes (td nowrap against nowrap=""). An
// item whose name is empty is refused, and an unknown tag allows nothing here.
TEST(IsAttributeAllowed, ByTagAndName) {
    const struct {
        const char* tag;
        const char* item;
        bool allowed;
    } cases[] = {
        {"img", "src=\"a.jpg\"", true},  {"IMG", "SRC=\"a.jpg\"", true}, {"img", "alt=\"x\"", true},
        {"hr", "noshade", false},        {"td", "nowrap", false},        {"td", "nowrap=\"\"", true},
        {"b", "class=\"c\"", false},     {"th", "colspan=\"2\"", true}, {"a", "=\"x\"", false},
        {"tr", "bgcolor=\"red\"", true}, {"tr", "class=\"c\"", false},   {"unknown", "id=\"x\"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsAttributeAllowed(c.tag, c.item), c.allowed) << c.tag << " " << c.item;
}

// The expected strings keep the exact spacing RewriteTag produces. A blank follows the last kept
// attribute ("p class=\"x\" "), and empty elements end in "  /", as in "br  /". TBODY and THEAD
// rewrite to an empty string. HTML, DOCTYPE and STYLE start tags come back untouched, while their
// end tags are lowered. B, I, U, S, STRONG and FONT become a span whose style holds the mapped
// rules, followed by any STYLE value the tag had.
TEST(RewriteTag, TypicalResults) {
    const struct {
        const char* tag;
        const char* out;
    } cases[] = {
        {"P", "p"},
        {"P CLASS=x ONCLICK=y", "p class=\"x\" "},
        {"P NAME=\"n\"", "p"},
        {"P NAME=\"n\" CLASS=x", "p class=\"x\" "},
        {"/P", "/p"},
        {"BR", "br  /"},
        {"BR/", "br  /"},
        {"BR CLEAR=all", "br clear=\"all\"  /"},
        {"B", "span style=\"font-weight:bold;\""},
        {"B CLASS=x", "span style=\"font-weight:bold;\""},
        {"/B", "/span"},
        {"I", "span style=\"font-style:italic;\""},
        {"U", "span style=\"text-decoration:underline;\""},
        {"S", "span style=\"text-decoration:line-through;\""},
        {"STRIKE", "span style=\"text-decoration:line-through;\""},
        {"/STRIKE", "/span"},
        {"PLAINTEXT", "span style=\"font-family:monospace;\""},
        {"/PLAINTEXT", "/plaintext"},
        {"CENTER", "div style=\"text-align:center;\""},
        {"/CENTER", "/div"},
        {"FONT FACE=\"Arial\"", "span style=\"font-family:sans-serif;\""},
        {"FONT FACE=\"Times New Roman\"", "span style=\"font-family:serif;\""},
        {"FONT FACE=\"Courier New\" SIZE=\"1\"", "span style=\"font-family:monospace;font-size:8pt;\""},
        {"FONT FACE=\"Arial, Helvetica\"", "span style=\"font-family:sans-serif;\""},
        {"FONT SIZE=7", "span style=\"font-size:36pt;\""},
        {"FONT SIZE=9", "span style=\"font-size:10pt;\""},
        {"FONT SIZE=+1", "span style=\"font-size:10pt;\""},
        {"FONT COLOR=Red", "span style=\"color:red;\""},
        {"FONT COLOR=\"#FF0000\" CLASS=c", "span style=\"color:#FF0000;\" class=\"c\" "},
        {"FONT STYLE=\"x:y\" SIZE=3", "span style=\"font-size:12pt;x:y\""},
        {"FONT", "span"},  // like its closing tag
        {"/FONT", "/span"},
        {"DIV ALIGN=center", "div style=\"text-align:center;\" align=\"center\" "},
        {"DIV ALIGN=\"RIGHT\" STYLE=\"color:red\"", "div style=\"text-align:right;color:red\" align=\"RIGHT\" "},
        {"DIV ALIGN=justify STYLE=\"a:b\"", "div style=\"a:b\" align=\"justify\" "},
        {"DIV ALIGN=center STYLE=", "div style=\"text-align:center;\" align=\"center\" "},
        {"DIV CLASS=c", "div class=\"c\" "},
        {"IMG SRC=\"Ex Libris Image.jpg\" ALT=\"x\"", "img src=\"Ex Libris Image.jpg\" alt=\"x\"  /"},
        {"HR NOSHADE", "hr  /"},
        {"A NAME=\"top\"", "a  name=\"top\"  /"},
        {"A NAME", "a"},
        {"A HREF=\"toc.xhtml\"", "a href=\"toc.xhtml\" "},
        {"A HREF=\"x\ny\" ID=z", "a href=\"x\" id=\"z\" "},
        {"A HREF=\"a.htm?x=1&y=2\"", "a href=\"a.htm?x=1&amp;y=2\" "},
        {"A HREF=\"a.htm?x=1&amp;y=2\" TITLE=\"&eacute;\"", "a href=\"a.htm?x=1&amp;y=2\" "},
        {"TBODY", ""},
        {"/TBODY", ""},
        {"THEAD CLASS=x", ""},
        {"TH COLSPAN=2 SCOPE=col", "th colspan=\"2\" scope=\"col\" "},
        {"TD COLSPAN=2 NOWRAP", "td colspan=\"2\" "},
        {"TABLE BORDER=0 SUMMARY=\"x\"", "table border=\"0\" "},
        {"!-- note --", "!-- note --"},
        {"!--Note--", "!--note--"},
        {"!--Some note--", "!--some"},
        {"HTML LANG=en", "HTML LANG=en"},
        {"!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\"", "!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\""},
        {"STYLE TYPE=\"text/css\"", "STYLE TYPE=\"text/css\""},
        {"/HTML", "/html"},
        {"/P CLASS=x", "/p class=x"},
        {"/A", "/a"},
        {"STRONG CLASS=\"c\"", "span style=\"font-weight:bold;\" class=\"c\" "},
        {"STRONG STYLE=\"color:red\" CLASS=c", "span style=\"font-weight:bold;color:red\" class=\"c\" "},
        {"STRONG STYLE=\"\"", "span style=\"font-weight:bold;\""},
        {"\"STRONG\"", "\"strong\""},
        {"H1 ALIGN=center ONCLICK=\"x()\"", "h1 align=\"center\" "},
        {"", ""},
        {" ", ""},
        {"/", ""},
    };
    // A mismatch prints the input tag, so the failing row can be found in the table.
    for (const auto& c : cases) EXPECT_EQ(RewriteTag(c.tag), c.out) << c.tag;
}

}  // namespace
}  // namespace quillory
