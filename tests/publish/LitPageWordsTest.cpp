// The word proof reads a .lit page's words straight from its binary markup: they must be
// exactly the words PageText finds in the XHTML the book's reader makes of the same
// markup, on pages as the LIT writer encodes them and on markup it never writes.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>

#include "BinaryMarkup.h"
#include "LitReader.h"
#include "MarkupDecoder.h"
#include "publish/WordProof.h"
#include "text/Utf8.h"

namespace quillory::test {
namespace {

namespace lit = kestrune::lit;

const std::map<std::string, std::string> kHrefById = {
    {"page", "page.xhtml"}, {"next", "next.xhtml"}, {"ferry", "ferry.jpg"}, {"odd", "b\xFF" "d.html"}};

lit::MarkupContext Context() { return {lit::MarkupKind::Page, "the page page.xhtml", "page.xhtml", &kHrefById}; }

// The text PageText finds in the XHTML the reader makes of markup.
std::string XhtmlText(const std::string& markup, std::size_t* words = nullptr) {
    return PageText(lit::PageDocument(lit::DecodeMarkup(markup, Context())), words);
}

// A page as the LIT writer encodes it (read as XML, or as HTML when it is not XML).
std::string Encoded(const std::string& page) {
    lit::BookLinks links;
    links.idByHref = {{"page.xhtml", "page"}, {"next.xhtml", "next"}, {"ferry.jpg", "ferry"}};
    bool asHtml = false;
    const lit::DocPtr doc = lit::ParsePage(page, "page.xhtml", &asHtml);
    return lit::EncodePage(doc.get(), asHtml, "page", links, 1 << 20, "page.xhtml").markup;
}

TEST(LitPageWords, PagesTheWriterEncodesGiveTheWordsOfTheirXhtml) {
    const auto xhtml = [](const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>T</title>"
               "</head><body>" + body + "</body></html>";
    };
    const struct {
        const char* name;
        std::string page;
    } cases[] = {
        {"blocks nested inside inline elements", xhtml("<p>a<b>b<div>c</div>d</b>e<span>f<p>g</p></span>h</p>")},
        {"words across inline elements", xhtml("<p>fo<b>o</b>t <i>ball</i>s, <a href=\"next.xhtml#x\">next</a>page</p>")},
        {"entities and references", xhtml("<p>Tom &amp; Jerry&#8217;s &lt;tag&gt; &quot;q&quot; &#x1F600;&#769;x</p>")},
        {"blanks of every kind", xhtml("<p> a&#160;b\xE2\x80\x83" "c\t\nd&#13;e  f&#12288;g&#8203;h \n</p>\n\n<p>\n</p>")},
        {"line breaks", xhtml("<p>one<br/>two<br/><br/>three</p>four<br/>five")},
        {"pictures between words", xhtml("<p>before<img src=\"ferry.jpg\" alt=\"A ferry\"/>after <img src=\"ferry.jpg\"/></p>")},
        {"head, script and style unseen",
         "<html><head><title>Hidden</title><style>p{}</style><script>var x;</script></head>"
         "<body><script>x=1</script><p>seen<style>b{}</style>too</p></body></html>"},
        {"an empty page", xhtml("")},
        {"a page of nothing but an element", "<html/>"},
        {"an Open eBook page without the namespace", "<html><body><p>old <em>style</em></p></body></html>"},
        {"tables and lists", xhtml("<table><tr><td>c</td><td>d<ul><li>e</li><li>f</li></ul></td></tr></table>")},
        {"HTML that is no XML", "<html><body><p>one &nbsp;two<p>three<br>four<TABLE><TD>five</TABLE></body></html>"},
    };
    for (const auto& c : cases) {
        const std::string markup = Encoded(c.page);
        bool fromXhtml = true;
        std::size_t words = 0;
        const std::string expected = XhtmlText(markup, &words);
        EXPECT_EQ(LitPageText(markup, Context(), &fromXhtml), expected) << c.name;
        EXPECT_FALSE(fromXhtml) << c.name;
        EXPECT_EQ(words == 0, c.name == std::string("an empty page") || c.name == std::string("a page of nothing but an element"))
            << c.name;
    }
}

// Markup written by hand: elements and attributes named in full (the format's own name
// code), links as ids of the book.
std::string Cp(std::uint32_t cp) {
    std::string s;
    AppendUtf8(s, cp);
    return s;
}
std::string Sized(const std::string& utf8) {
    std::size_t n = 0;
    for (const unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return Cp(static_cast<std::uint32_t>(n + 1)) + utf8;
}
std::string Open(const std::string& name, const std::string& attributes = {}, bool empty = false) {
    return std::string(1, '\0') + Cp(empty ? 3 : 1) + Cp(0x8000) + Sized(name) + attributes + std::string(1, '\0');
}
std::string Attribute(const std::string& name, const std::string& value) { return Cp(0x8000) + Sized(name) + Sized(value); }
std::string LinkTo(const std::string& id) { return Cp(0x8000) + Sized("href") + Sized(Cp(2) + id); }
std::string Close() { return std::string(1, '\0') + Cp(2) + std::string(1, '\0'); }
std::string Page(const std::string& body) { return Open("html") + Open("body") + body + Close() + Close(); }

TEST(LitPageWords, MarkupWhoseXhtmlMightNotReadAsXmlGivesTheSameWords) {
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += Open("span");
    deep += "deep words";
    for (int i = 0; i < 300; ++i) deep += Close();
    const struct {
        const char* name;
        std::string markup;
        bool fromXhtml;
    } cases[] = {
        {"names and values XML holds", Page(Open("p", Attribute("title", "a\"<&>b") + LinkTo("next")) + "a" + Close() + "b"),
         false},
        {"blanks around the root", "\n \t" + Page("one two") + "\n", false},
        {"characters XML cannot hold are left out", Page("a" + Cp(1) + "b" + Cp(0xFFFE) + "c" + Cp(0x0B) + "d" + Cp(0xD800)), false},
        {"a prefix without its namespace", Page(Open("x:p", Attribute("y:z", "1")) + "a" + Close() + "b"), false},
        {"a name beyond ASCII XML takes", Page(Open("\xC4\x89u") + "a" + Close() + "b"), true},
        {"a name beyond ASCII XML refuses", Page(Open("p\xC3\x97", Attribute("x", "1")) + "a" + Close() + "b"), true},
        {"an attribute beyond ASCII", Page(Open("p", Attribute("\xC3\xA9t\xC3\xA9", "1")) + "a" + Close() + "b"), true},
        {"a link to a file whose name is not UTF-8", Page(Open("a", LinkTo("odd")) + "a" + Close() + "b"), true},
        {"a line end before the root", "\r\n" + Page("one two"), true},
        {"a line end after the root", Page("one two") + "\r", true},
        {"elements nested deeper than parsers like", Page(deep), true},
    };
    for (const auto& c : cases) {
        bool fromXhtml = !c.fromXhtml;
        EXPECT_EQ(LitPageText(c.markup, Context(), &fromXhtml), XhtmlText(c.markup)) << c.name;
        EXPECT_EQ(fromXhtml, c.fromXhtml) << c.name;
    }
}

// Markup made at random (a fixed seed) from names, attributes and characters of every
// kind the cases above take one at a time: blocks and unseen elements nested in inline
// ones, prefixes, names beyond ASCII, characters XML leaves out, blanks, line ends,
// links to files of the book and to none.
TEST(LitPageWords, MarkupMadeAtRandomGivesTheWordsOfItsXhtml) {
    const std::string names[] = {"p", "P", "b", "span", "div", "br", "img", "td", "li", "head", "title", "script", "Style",
                                 "x:p", "svg:title", "figcaption", "paragraphsplit", "a"};
    const std::string rareNames[] = {"\xC4\x89u", "p\xC3\x97", "\xC3\xA9t\xC3\xA9"};  // beyond ASCII
    const std::string pieces[] = {"word", "two words", " ", "  ", "\t", "\n", "\r", Cp(0x0B), Cp(1), Cp(0xA0), Cp(0x2003),
                                  Cp(0x3000), Cp(0x200B), Cp(0x85), "&", "<", ">", "\"", "]]>", Cp(0xE9), Cp(0x1F600),
                                  Cp(0xFFFE), Cp(0xD800), "caf" + Cp(0xE9)};
    const std::string attributeNames[] = {"title", "style", "href", "src", "xml:lang", "class"};
    const std::string links[] = {"next", "next#x", "page", "ferry", "odd"};
    std::mt19937 random(27);
    const auto pick = [&](const auto& list) -> const std::string& {
        return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(random)];
    };
    const auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    const auto text = [&] {
        std::string t;
        for (int n = std::uniform_int_distribution<int>(0, 4)(random); n > 0; --n) t += pick(pieces);
        return t;
    };
    const std::function<std::string(int)> content = [&](int depth) {
        std::string c;
        for (int n = std::uniform_int_distribution<int>(0, 4)(random); n > 0; --n) {
            c += text();
            if (depth >= 6) continue;
            std::string attributes;
            if (chance(30)) {
                const std::string& name = chance(2) ? pick(rareNames) : pick(attributeNames);
                attributes += name == "href" || name == "src" ? LinkTo(pick(links)) : Attribute(name, text() + "v");
            }
            const std::string& name = chance(2) ? pick(rareNames) : pick(names);
            c += chance(20) ? Open(name, attributes, true) : Open(name, attributes) + content(depth + 1) + Close();
        }
        return c;
    };
    int pages = 0, viaXhtml = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string outside = chance(10) ? pick(pieces) : std::string();
        const std::string markup = outside + Open("html") + content(0) + Close() + (chance(10) ? pick(pieces) : std::string());
        std::string expected, got;
        try {
            expected = XhtmlText(markup);
        } catch (const lit::LitReadError& e) {
            expected = std::string("refused: ") + e.what();
        }
        bool fromXhtml = false;
        try {
            got = LitPageText(markup, Context(), &fromXhtml);
        } catch (const lit::LitReadError& e) {
            got = std::string("refused: ") + e.what();
        }
        ASSERT_EQ(got, expected) << "page " << i;
        ++pages;
        viaXhtml += fromXhtml;
    }
    // Both ways were taken, most pages from their markup alone.
    EXPECT_GT(viaXhtml, 0);
    EXPECT_LT(viaXhtml, pages / 2);
}

// The decoder writes text a span at a time, yet finds its limit of output at the very
// character whose bytes pass it, as when it wrote one character at a time.
TEST(LitPageWords, TheDecodersLimitIsFoundAtTheCharacterThatPassesIt) {
    // "<html>abcéde</html>": the text begins at byte 11 of the markup, é takes two bytes.
    const std::string markup = Open("html") + "abc\xC3\xA9" "de" + Close();
    const struct {
        std::size_t maxOutput, atByte;
    } cases[] = {{6, 11}, {7, 12}, {8, 13}, {9, 14}, {10, 14}, {11, 16}, {12, 17}};
    for (const auto& c : cases) {
        lit::MarkupContext ctx = Context();
        ctx.maxOutput = c.maxOutput;
        try {
            lit::DecodeMarkup(markup, ctx);
            ADD_FAILURE() << "not refused at " << c.maxOutput;
        } catch (const lit::LitReadError& e) {
            EXPECT_NE(std::string(e.what()).find("grows beyond " + std::to_string(c.maxOutput) + " bytes"), std::string::npos);
            EXPECT_NE(std::string(e.what()).find("(at byte " + std::to_string(c.atByte) + ")"), std::string::npos) << e.what();
        }
    }
    lit::MarkupContext ctx = Context();
    ctx.maxOutput = 20;
    EXPECT_EQ(lit::DecodeMarkup(markup, ctx), "<html>abc\xC3\xA9" "de</html>");
}

TEST(LitPageWords, DamagedMarkupIsRefusedAsTheReaderRefusesIt) {
    const std::string cases[] = {
        Page("a") + Close(),                      // closes more than it opens
        Open("html") + "a",                       // ends inside its root
        Page("a") + Page("b"),                    // a second root
        Page(Open("a", LinkTo("nowhere")) + "x" + Close()),  // a link to no item of the book
        Page("a\xFF"),                            // not UTF-8
    };
    for (const std::string& markup : cases) {
        std::string message;
        try {
            lit::DecodeMarkup(markup, Context());
        } catch (const lit::LitReadError& e) {
            message = e.what();
        }
        ASSERT_FALSE(message.empty());
        try {
            LitPageText(markup, Context());
            ADD_FAILURE() << "not refused: " << message;
        } catch (const lit::LitReadError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

}  // namespace
}  // namespace quillory::test
