#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <fstream>
#include <sstream>

#include "convert/ElementBalance.h"
#include "convert/OptimizeXHTML.h"
#include "text/StringList.h"

namespace quillory {
namespace {

std::string Balanced(std::string page) {
    BalanceElements(page, 0);
    return page;
}

// True when libxml2 reads the text as well-formed XML (entities of the page's own
// DOCTYPE aside: the pass writes numeric references only).
bool WellFormed(const std::string& text, std::string* why = nullptr) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "page.xhtml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc && why) {
        const xmlError* e = xmlGetLastError();
        *why = e && e->message ? e->message : "?";
    }
    xmlFreeDoc(doc);
    return doc != nullptr;
}

TEST(BalanceElements, ClosesWhatOldHtmlLeavesOpen) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        // Paragraphs end at the next block; list items, terms and cells at the next one.
        {"<body><p>a<p>b</body>", "<body><p>a</p><p>b</p></body>"},
        {"<body><p>a<h2>b</h2><p>c<table><tr><td>x</table></body>",
         "<body><p>a</p><h2>b</h2><p>c</p><table><tr><td>x</td></tr></table></body>"},
        {"<ul><li>a<li>b<ul><li>c</ul></ul>", "<ul><li>a</li><li>b<ul><li>c</li></ul></li></ul>"},
        {"<dl><dt>t<dd>d<dt>u<dd><p>e</dl>", "<dl><dt>t</dt><dd>d</dd><dt>u</dt><dd><p>e</p></dd></dl>"},
        {"<table><tr><td>a<td>b<tr><th>c</table>",
         "<table><tr><td>a</td><td>b</td></tr><tr><th>c</th></tr></table>"},
        {"<html><head><title>t</title><body>b</html>", "<html><head><title>t</title></head><body>b</body></html>"},
        // An end tag closes what is open inside it; one with nothing to close goes.
        {"<div><span>a</div>b</span></p>", "<div><span>a</span></div>b"},
        {"<a name=\"x\" />Heading</a>", "<a name=\"x\" />Heading"},
        // Elements still open close before the last line break.
        {"<body><p>a\r\n", "<body><p>a</p></body>\r\n"},
        // Names in lower case; empty elements closed; attributes quoted, once each.
        {"<HTML LANG=en><BODY>x</BODY></HTML>", "<html lang=\"en\"><body>x</body></html>"},
        {"<table><col width=2><col></table>", "<table><col width=\"2\" /><col /></table>"},
        {"<dl compact class=\"c\" class=\"d\">x</dl>", "<dl compact=\"compact\" class=\"c\">x</dl>"},
        // Text that looks like markup; comments; style rules and CDATA as they are.
        {"a < b <<i>c</i> 1<2", "a &lt; b &lt;<i>c</i> 1&lt;2"},
        {"a<!-- x -- y -->b<!--z", "ab"},
        {"<style>p > a { content: \"<p>\" }</STYLE>x", "<style>p > a { content: \"<p>\" }</style>x"},
        {"<p><![CDATA[<b>]]></p>", "<p><![CDATA[<b>]]></p>"},
        {"<?xml version=\"1.0\"?><?pi x?>t", "<?pi x?>t"},
    };
    for (const auto& c : cases) {
        const std::string out = Balanced(c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(BalanceElements, LeavesTheTextBeforeTheStartAlone) {
    std::string page = "<!DOCTYPE x><p>a";
    BalanceElements(page, 12);
    EXPECT_EQ(page, "<!DOCTYPE x><p>a</p>");
}

// Old documents that leave elements open, use tags as text and put style rules beside
// markup become well-formed pages with every word of their text.
TEST(BalanceElements, OldDocumentsBecomeWellFormedPages) {
    const char* documents[] = {
        "<HTML><HEAD><TITLE>Old</TITLE>\r\n<STYLE>\r\nbody > p { margin: 0 }\r\n</STYLE></HEAD>\r\n"
        "<BODY BGCOLOR=white><H1>Contents</H1><P>First<P>Second<BR>line\r\n"
        "<UL><LI>one<LI>two</UL><DL><DT>Term<DD>Meaning<DT>Other</DL>\r\n"
        "<TABLE BORDER=1><TR><TD>a<TD>b<TR><TD>c</TABLE>\r\n"
        "<P>x < y &amp; <a name=top>Top</a> <IMG SRC=a.png ALT=\"A\"><HR></BODY></HTML>\r\n",
        "<html><body><p>Unended <b>bold <i>both</b> tail</p></body>",
    };
    for (const char* document : documents) {
        std::string page;
        OptimizeDocument(document, "T", page);
        std::string why;
        EXPECT_TRUE(WellFormed(page, &why)) << why << "\n" << page;
    }
    std::string page;
    OptimizeDocument(documents[0], "T", page);
    for (const char* word : {">Contents<", ">First</p>", ">Second<", ">line", "one</li>", "two</li>", "Meaning</dd>",
                             "Other</dt>", ">c</td>", "x&#160;&lt; y", ">Top", "body > p { margin: 0 }"})
        EXPECT_NE(page.find(word), std::string::npos) << word << "\n" << page;
}

}  // namespace
}  // namespace quillory
