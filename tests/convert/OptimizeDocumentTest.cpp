#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "convert/OptimizeXHTML.h"
#include "text/StringList.h"

namespace quillory {
namespace {

const std::string kDoctype = "<!DOCTYPE html SYSTEM \"oeb101.dtd\">\r\n";

std::string Convert(const std::string& doc, const std::string& title = "T") {
    std::string out;
    OptimizeDocument(doc, title, out);
    return out;
}

// What the page's body holds when the fragment is the body of a small document.
std::string Body(const std::string& fragment) {
    const std::string page = Convert("<html><head><title>x</title></head><body>" + fragment + "</body></html>\r\n");
    const std::size_t from = page.find("<body>");
    const std::size_t to = page.rfind("</body>");
    if (from == std::string::npos || to == std::string::npos || to < from) return "<no body in " + page + ">";
    return page.substr(from + 6, to - from - 6);
}

struct Case {
    const char* in;
    const char* out;
};

TEST(OptimizeDocument, Entities) {
    const Case cases[] = {
        {"Tom &amp; Jerry", "Tom &#38; Jerry"},
        {"&lt;&gt;&quot;&nbsp;&AMP;", "&#60;&#62;&#34;&#160;&#38;"},
        {"&eacute; &Eacute; &EACUTE;", "&#233; &#201; &#201;"},
        {"&#233; &#x41; &#eacute;", "&#233; &#x41; &#233;"},
        {"&thetasym;&zwsp;", "&#977;&#8203;"},
        {"&foo;", "&amp;foo;"},
        {"A & B; C", "A &amp; B; C"},
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"A & B, and a long clause; C", "A &amp; B, and a long clause; C"},
        {"&;", "&amp;;"},
        {"&#;&#X41;", "&amp;#;&amp;#X41;"},
        {"AT&T", "AT&amp;T"},
        {"&&amp;", "&amp;&#38;"},
        {"&amp", "&amp;amp"},
        {"x&nbsp y;", "x&amp;nbsp y;"},
        {"\xE9t\xE9 &#8364;", "\xE9t\xE9 &#8364;"},  // 8-bit characters pass unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(Body(c.in), c.out) << c.in;
}

TEST(OptimizeDocument, TagsAndBlanksInTheBody) {
    const Case cases[] = {
        {"word <b>bold</b> word",
         "word&#160;<span style=\"font-weight:bold;\">bold</span>&#160;word"},
        {"<p>Text</p>", "<p>Text</p>"},
        {"<P ALIGN=center ONCLICK=\"x()\">Text</P>", "<p align=\"center\" >Text</p>"},
        {"<<b>x</b>", "&lt;<span style=\"font-weight:bold;\">x</span>"},
        {"a > b", "a >&#160;b"},
        {"x < y", "x&#160;&lt; y"},
        {"<tbody><tr><td>x</td></tr></tbody>", "<tr><td>x</td></tr>"},
        {"<table><tr><th colspan=2>h</th></tr></table>", "<table><tr><th colspan=\"2\" >h</th></tr></table>"},
        {"a<br>b<BR/>c", "a<br />b<br />c"},
        {"<img src=\"a b.jpg\" alt=\"x\">", "<img src=\"a b.jpg\" alt=\"x\" />"},
        {"<a name=\"top\"></a>", "<a name=\"top\" />"},
        {"<a href=\"p.htm?a=1&b=2\">x</a>", "<a href=\"p.htm?a=1&amp;b=2\" >x</a>"},
        {"<a href=\"p.htm?a=1&amp;b=2\">x</a>", "<a href=\"p.htm?a=1&amp;b=2\" >x</a>"},
        {"<font face=\"Arial\" size=2 color=\"#000080\">x</font>",
         "<span style=\"font-family:sans-serif;font-size:10pt;color:#000080;\">x</span>"},
        {"<center>c</center>", "<div style=\"text-align:center;\">c</div>"},
        {"<u>x</u> <s>y</s>",
         "<span style=\"text-decoration:underline;\">x</span>&#160;<span "
         "style=\"text-decoration:line-through;\">y</span>"},
        {"a  b   c", "a b c"},
        {"< >x", "x"},
        {"<b\r\nclass=x>y</b>", "<span style=\"font-weight:bold;\">y</span>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Body(c.in), c.out) << c.in;
}

TEST(OptimizeDocument, WholePages) {
    const Case cases[] = {
        // The prologue and whatever follows the html element go.
        {"<?xml version=\"1.0\"?>\r\n<!DOCTYPE html>\r\n<html><head><title>x</title></head><body>b</body></html>\r\nafter\r\n",
         "<html><head><title>T</title></head><body>b</body></html>\r\n"},
        // Element names in capitals are written in lower case, like their end tags; the
        // title step finds the title in capitals.
        {"<HTML LANG=\"en\"><HEAD><TITLE>Old</TITLE></HEAD><BODY>b</BODY></HTML>",
         "<html LANG=\"en\"><head><title>T</title></head><body>b</body></html>\r\n"},
        // Scripts and meta elements are blanked, "</meta>" removed, the lines left blank go.
        {"<html><head><title>x</title>\r\n<meta http-equiv=\"refresh\" content=\"0; url=next.htm\"></meta>\r\n"
         "<script language=\"JavaScript\">\r\nif (a < b) document.write('<b>x</b>');\r\n</script>\r\n"
         "</head><body>a<SCRIPT>x()</SCRIPT>b</body></html>",
         "<html><head><title>T</title>\r\n</head><body>a b</body></html>\r\n"},
        // Outside the body range blanks next to tags stay blanks.
        {"<html><head> <title>x</title> </head><body> <b>y</b> </body></html>",
         "<html><head> <title>T</title> </head><body>&#160;<span style=\"font-weight:bold;\">y</span>&#160;</body></html>\r\n"},
        // A body start tag with attributes: the range starts at position 6, head included.
        {"<html><head> <title>x</title></head><body class=\"c\"> <i>y</i></body></html>",
         "<html><head>&#160;<title>T</title></head><body class=\"c\" >&#160;<span style=\"font-style:italic;\">y</span></body></html>\r\n"},
        // Without "</body>" there are no no-break spaces; the html end tag ends the body.
        {"<html><head><title>x</title></head><body> <b>y</b> </html>",
         "<html><head><title>T</title></head><body> <span style=\"font-weight:bold;\">y</span> </body></html>\r\n"},
        // Only "</html>": the text is cut one character after it; the end tag has no
        // start tag and goes.
        {"<head><title>x</title></head>a</html>xyz", "<head><title>T</title></head>ax\r\n"},
        // A script at the very first position stops the script step.
        {"<script>x</script><script>y</script>text", "<head>\r\n<title>T</title>\r\n</head><script>x</script><script>y</script>text\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Convert(c.in), kDoctype + c.out) << c.in;
}

TEST(OptimizeDocument, Title) {
    const struct {
        const char* doc;
        const char* title;
        const char* out;
    } cases[] = {
        {"<html><head><title>Old</title></head><body></body></html>", "", "<html><head><title></title></head><body></body></html>"},
        {"<html><head></head><body></body></html>", "New", "<html><head>\r\n<title>New</title></head><body></body></html>"},
        {"<html><head profile=\"p\"></head></html>", "New", "<html><head profile=\"p\">\r\n<title>New</title></head></html>"},
        {"<html><head><title lang=\"en\">Old</title></head></html>", "New", "<html><head><title lang=\"en\">New</title></head></html>"},
        // A title start tag without its end tag gets one right after the new title.
        {"<html><head><title>Old<body>b</body></html>", "New", "<html><head><title>New</title>Old</head><body>b</body></html>"},
        // Neither a title nor a head: a head of its own right after the html start tag...
        {"<html><body>b</body></html>", "New", "<html><head>\r\n<title>New</title>\r\n</head><body>b</body></html>"},
        {"<html lang=\"en\"><body>b</body></html>", "New", "<html lang=\"en\"><head>\r\n<title>New</title>\r\n</head><body>b</body></html>"},
        // ...or at the start of a document without one.
        {"just text", "New", "<head>\r\n<title>New</title>\r\n</head>just text"},
        // The title is used as it is, except that a loose "&" is written as a reference.
        {"<html><head><title>x</title></head></html>", "Tom & Jerry &eacute;", "<html><head><title>Tom &amp; Jerry &eacute;</title></head></html>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Convert(c.doc, c.title), kDoctype + c.out + "\r\n") << c.doc;
}

// A page without a title of the table of contents keeps the document's own title; the
// one given stands in only where the document has no whole title element.
TEST(OptimizeDocument, KeepingTheDocumentsOwnTitle) {
    const struct {
        const char* doc;
        const char* out;
    } cases[] = {
        {"<html><head><title>Valgrind &amp; Co</title></head><body>b</body></html>",
         "<html><head><title>Valgrind &#38; Co</title></head><body>b</body></html>"},
        {"<html><head><title></title></head></html>", "<html><head><title></title></head></html>"},
        {"<html><head></head><body>b</body></html>", "<html><head>\r\n<title>New</title></head><body>b</body></html>"},
        {"<html><head><title>Old<body>b</body></html>", "<html><head><title>New</title>Old</head><body>b</body></html>"},
    };
    for (const auto& c : cases) {
        std::string out;
        OptimizeDocument(c.doc, "New", out, true);
        EXPECT_EQ(out, kDoctype + c.out + "\r\n") << c.doc;
    }
}

TEST(OptimizeDocument, UnendedScriptsAndMetaElementsAreBlankedToTheEnd) {
    EXPECT_EQ(Convert("<html><head><title>x</title></head><body>a<script>var x;\r\nmore"),
              kDoctype + "<html><head><title>T</title></head><body>a </body></html>\r\n");
    EXPECT_EQ(Convert("<html><head><title>x</title></head><body>b<meta name=x\r\n</body>"),
              kDoctype + "<html><head><title>T</title></head><body>b </body></html>\r\n");
}

// The pass reads the document where it lies, around what it blanks and takes out: what
// stood on either side of a "</meta>" it takes out reads as one text, and blanked scripts
// and meta elements read as blanks.
TEST(OptimizeDocument, WhatIsTakenOutJoinsTheTextAroundIt) {
    const Case cases[] = {
        {"<html><bo</meta>dy>x <style>a</meta>{}</st</meta>yle>b <p>c</bo</META>dy></html>",
         "<html><head>\r\n<title>T</title>\r\n</head><body>x&#160;<style>a{}</style>b&#160;<p>c</p></body></html>"},
        {"<body> x </bo</meta><meta y>dy> <</meta>p> &am</meta>p; &#</meta>233; z</body>",
         "<head>\r\n<title>T</title>\r\n</head><body>&#160;x&#160;&#160;<p>&#160;&#38; &#233; z</p></body>"},
        {"<html><body>a <meta x>b</meta> <script>s</script> c</html>",
         "<html><head>\r\n<title>T</title>\r\n</head><body>a b c</body></html>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Convert(c.in), kDoctype + c.out + "\r\n") << c.in;
}

TEST(OptimizeDocument, EmptyTextLeavesTheOutputAlone) {
    std::string out = "before";
    OptimizeDocument("", "T", out);
    EXPECT_EQ(out, "before");
}

TEST(OptimizeDocument, OutputMayBeTheInput) {
    std::string doc = "<html><head><title>x</title></head><body>a <b>b</b></body></html>";
    const std::string expected = Convert(doc);
    OptimizeDocument(doc, "T", doc);
    EXPECT_EQ(doc, expected);
}

// Whole old documents, converted as the assembly run hands them over (lines joined by CR
// LF), against pages checked by hand, byte for byte.
class OldDocuments : public testing::TestWithParam<const char*> {};

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(QUILLORY_CONVERT_FIXTURES) + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_P(OldDocuments, MatchTheirPages) {
    const std::string name = GetParam();
    StringList lines;
    lines.SetText(ReadFixture(name + ".htm"));
    const std::string page = Convert(lines.Text(), "Chapter One");
    EXPECT_EQ(page, ReadFixture(name + ".xhtml"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OldDocuments, testing::Values("chapter", "catalogue", "frontpage"));

}  // namespace
}  // namespace quillory
