// Pages written again for the EPUB: old markup becomes the same look in today's XHTML,
// anchors become valid ids, and links follow the files' EPUB names.
#include <gtest/gtest.h>

#include <set>

#include "epub/PageRepair.h"
#include "platform/PlatformError.h"

namespace quillory {
namespace {

// One row of the parameterised test: a page in old HTML, and the pieces of text its repaired form
// must contain and must not contain.
struct RepairCase {
    // Names the case in failure messages, because the test names themselves come only from the
    // case's index.
    const char* what;
    const char* page;
    // Each of these substrings must be found somewhere in the output, but their order against one
    // another is not checked.
    std::vector<const char*> present;
    // None of these substrings may appear anywhere in the output, so a short one such as "script"
    // also rules out every longer word that holds it.
    std::vector<const char*> absent;
};

// A fixture with no state of its own; it only binds the RepairCase rows to TEST_P.
class PageRepair : public testing::TestWithParam<RepairCase> {};

// Every case builds the same small book: "a.xhtml" under its own name, "b c.xhtml" renamed with an
// underscore, and one picture. Links and src values can then be checked against renamed files.
TEST_P(PageRepair, WritesValidXhtmlAndKeepsTheWords) {
    const RepairCase& c = GetParam();
    EpubNames names;
    names.files = {{"a.xhtml", "a.xhtml"}, {"b c.xhtml", "b_c.xhtml"}, {"pic one.jpg", "pic_one.jpg"}};
    // The second page is parsed only so its anchors are known. Its id "2 two" shows that a link's
    // fragment is rewritten by the target page's anchor map, not by the map of the page being
    // repaired.
    XmlDocPtr other = ParseBookPage("<html><body><h1 id=\"2 two\">B</h1></body></html>", "b c.xhtml");
    names.anchors["b c.xhtml"] = PageAnchors(other.get());
    XmlDocPtr page = ParseBookPage(c.page, "a.xhtml");
    // This stops the case when the page cannot be parsed, so no later line uses a null document.
    ASSERT_TRUE(page);
    // The page's own anchors must be registered before RepairedPage runs, because self-links such
    // as "#Table of Contents" are resolved through names.anchors as well.
    names.anchors["a.xhtml"] = PageAnchors(page.get());
    // The last two arguments are the book's title and language, which the cases about a missing
    // title and an unusable lang expect to see on the page.
    const std::string out = RepairedPage(page.get(), "a.xhtml", names, "The Book", "en");

    // rfind with position 0 can only match at the very start. So this asserts that the output
    // opens with the XML declaration, then the HTML doctype, then html in the XHTML namespace,
    // with one newline between each.
    EXPECT_EQ(out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"", 0), 0u) << out;
    for (const char* s : c.present) EXPECT_NE(out.find(s), std::string::npos) << c.what << ": " << s << "\n" << out;
    for (const char* s : c.absent) EXPECT_EQ(out.find(s), std::string::npos) << c.what << ": " << s << "\n" << out;
}

// The generated names are "Case0", "Case1" and so on, so a failing case is found by its place in
// this list together with its what text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageRepair,
    testing::Values(
        RepairCase{"old presentational markup becomes styles",
                   "<HTML><BODY BGCOLOR=#eeeeee><CENTER><FONT FACE=\"Times New Roman, serif\" SIZE=+1 COLOR=red>Hi</FONT>"
                   "</CENTER><TT>x</TT><BIG>y</BIG><STRIKE>z</STRIKE></BODY></HTML>",
                   {"<body style=\"background-color:#eeeeee;\">", "<div style=\"text-align:center;\">",
                    "<span style=\"color:red;font-family:'Times New Roman',serif;font-size:larger;\">Hi</span>",
                    "<span style=\"font-family:monospace;\">x</span>", "<s>z</s>"},
                   {"<font", "<center", "<tt", "<big", "<strike", "bgcolor"}},
        RepairCase{"a block inside phrasing makes the phrasing element a div that keeps its look",
                   "<?xml version=\"1.0\"?><html><body><p>a<table><tr><td>cell</td></tr></table></p>"
                   "<span class=\"k\"><div>d</div></span><h2>h<ul><li>i</li></ul></h2></body></html>",
                   {"<div style=\"margin-top:1em;margin-bottom:1em;\">a<table>", "<div class=\"k\"><div>d</div></div>",
                    "<div style=\"font-size:1.5em;font-weight:bold;"},
                   {"<p>a<table", "<span class=\"k\"><div"}},
        RepairCase{"lists, tables and definition lists hold only their items",
                   "<?xml version=\"1.0\"?><html><body><ul><li>one</li><ul><li>two</li></ul>loose</ul>"
                   "<table><td>c1</td><td>c2</td>text</table><dl><dt>t</dt><p>q</p></dl><li>orphan</li></body></html>",
                   {"<li style=\"list-style-type:none;\"><ul><li>two</li></ul>loose</li>",
                    "<table><tr><td>c1</td><td>c2</td></tr><tr><td>text</td></tr></table>",
                    "<dd><p>q</p></dd>", "<div>orphan</div>"},
                   {}},
        RepairCase{"a definition list holds its terms and descriptions in groups",
                   "<?xml version=\"1.0\"?><html><body><dl><dt>only a term</dt></dl><dl><dd>only a description</dd></dl>"
                   "<dl><dt>a</dt><dd>b</dd><dt>c</dt><dt>d</dt></dl></body></html>",
                   {"<dl><dt>only a term</dt><dd/></dl>", "<dl><dt/><dd>only a description</dd></dl>",
                    "<dl><dt>a</dt><dd>b</dd><dt>c</dt><dt>d</dt><dd/></dl>"},
                   {}},
        RepairCase{"addresses that are no addresses go, their words stay",
                   "<html><body><a href=\"mailto:jo at example dot org\">jo at example dot org</a> "
                   "<a href=\"mailto:webmaster\">webmaster</a> <a href=\"http://example.com/a b\">spaced</a> "
                   "<a href=\"http://example.com/%zz\">bad escape</a> <a href=\"mailto:jo@example.org\">mail</a> "
                   "<a href=\"https://example.com/%C3%A9?q=1#top\">good</a></body></html>",
                   {"<a>jo at example dot org</a>", "<a>webmaster</a>", "<a>spaced</a>", "<a>bad escape</a>",
                    "<a href=\"mailto:jo@example.org\">mail</a>", "<a href=\"https://example.com/%C3%A9?q=1#top\">good</a>"},
                   {"mailto:jo at", "mailto:webmaster", "a b\"", "%zz"}},
        RepairCase{"a table's parts come in the order they must, rows beside bodies in bodies of their own",
                   "<?xml version=\"1.0\"?><html><body><table>\n<tr><td>r1</td></tr><tbody><tr><td>b</td></tr></tbody>"
                   "<thead><tr><th>h</th></tr></thead><caption>cap</caption><tfoot><tr><td>f</td></tr></tfoot>"
                   "<tr><td>r2</td></tr></table><p>after <b>page</b></p></body><p>outside the body</p></html>",
                   {"<table><caption>cap</caption><thead><tr><th>h</th></tr></thead><tbody><tr><td>r1</td></tr></tbody>"
                    "<tbody><tr><td>b</td></tr></tbody><tbody><tr><td>r2</td></tr></tbody><tfoot><tr><td>f</td></tr></tfoot></table>",
                    "outside the body"},
                   {}},
        RepairCase{"anchors become valid ids and links follow the EPUB names",
                   "<html><body><a name=\"Table of Contents\"></a><h1 id=\"1st\">T</h1>"
                   "<a href=\"#Table of Contents\">self</a> <a href=\"b%20c.xhtml#2 two\">b</a> "
                   "<a href=\"B C.XHTML\">case</a> <a href=\"#gone\">lost anchor</a> <a href=\"missing.xhtml\">gone</a> "
                   "<a href=\"http://example.com/x?a=1&amp;b=2\">web</a><a href=\"file:///etc/passwd\">f</a><a href=\"JavaScript:alert(1)\">j</a></body></html>",
                   {"<a id=\"Table_of_Contents\"></a>", "<h1 id=\"id_1st\">", "<a href=\"a.xhtml#Table_of_Contents\">self</a>",
                    "<a href=\"b_c.xhtml#id_2_two\">b</a>", "<a href=\"b_c.xhtml\">case</a>",
                    "<a href=\"a.xhtml\">lost anchor</a>", "<a>gone</a>", "href=\"http://example.com/x?a=1&amp;b=2\"",
                    "<a>f</a>", "<a>j</a>"},
                   {"name=", "missing.xhtml", "passwd", "alert"}},
        RepairCase{"every page has its language on html, its own when it can stand, else the book's",
                   "<html lang=\"en us\"><body><p xml:lang=\"fr\">bonjour</p></body></html>",
                   {"<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" xml:lang=\"en\">",
                    "<p lang=\"fr\" xml:lang=\"fr\">bonjour</p>"},
                   {"en us"}},
        RepairCase{"header cells keep their scope and spans",
                   "<html><body><table><tr><th scope=\"col\" colspan=\"2\">both</th></tr>"
                   "<tr><th scope=\"row\">r</th><td>v</td></tr></table></body></html>",
                   {"<th colspan=\"2\" scope=\"col\">both</th>", "<th scope=\"row\">r</th><td>v</td>"},
                   {}},
        RepairCase{"pictures get their EPUB names and the author's alt, an empty one too, never one of ours; "
                   "pictures the book lacks keep their words",
                   "<html><body><img src=\"pic%20one.jpg\" width=\"50%\" align=\"left\" hspace=\"4\">"
                   "<img src=\"pic%20one.jpg\" alt=\"\" id=\"deco\"><img src=\"pic%20one.jpg\" alt=\"A pier\" id=\"pier\">"
                   "<img src=\"http://example.com/p.jpg\" alt=\"a far picture\"></body></html>",
                   {"<img src=\"pic_one.jpg\" style=\"width:50%;float:left;margin-left:4px;margin-right:4px;\"/>",
                    "<img src=\"pic_one.jpg\" alt=\"\" id=\"deco\"/>", "<img src=\"pic_one.jpg\" alt=\"A pier\" id=\"pier\"/>",
                    "a far picture"},
                   {"example.com", "align="}},
        RepairCase{"the words of a picture the book lacks stay apart from the words beside it",
                   "<html><body><p>code();<img src=\"gone.png\" alt=\"1\">next <img src=\"gone.png\" alt=\"two\"> "
                   "<b>bold</b><img src=\"gone.png\" alt=\"3\"></p></body></html>",
                   {"code(); 1 next two <b>bold</b> 3"},
                   {"gone.png"}},
        RepairCase{"scripts and forms go, their words stay; style sheets move to the head",
                   "<html><head><title>  Page\n One </title><style>p{color:red}</style></head><body onload=\"x()\">"
                   "<script>alert(1)</script><form><input value=\"v\"><select><option>choice</option></select></form>"
                   "<style>h1{color:blue}</style><p onclick=\"y()\">para</p></body></html>",
                   {"<title>Page One</title>", "<style type=\"text/css\">p{color:red}</style>",
                    "<style type=\"text/css\">h1{color:blue}</style></head>", "choice", "<p>para</p>"},
                   {"script", "alert", "onload", "onclick", "<form", "<input"}},
        RepairCase{"scripts and local files named in a style sheet of the page go",
                   "<html><head><style>@import url(javascript:alert(1)); @import \"JavaScript:x\";"
                   " p{background:url( 'file:///etc/passwd')} h1{color:red}</style></head><body><p>para</p></body></html>",
                   {"h1{color:red}", "<p>para</p>"},
                   {"avascript", "alert", "passwd", "file:"}},
        RepairCase{"a page without title takes the book's, nested links become spans, text in CR LF loses the CR",
                   "<html><body><a href=\"a.xhtml\">out <a href=\"b c.xhtml\">in</a></a>\r\nline</body></html>",
                   {"<title>The Book</title>", "line"},
                   {"&#13;", "\r"}},
        RepairCase{"bytes that are not UTF-8 are read as Windows-1252",
                   "<html><body><p>caf\xE9 \x93quoted\x94 \x80</p></body></html>",
                   {"caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC"},
                   {}},
        RepairCase{"control characters of an old page, which XML cannot hold, are left out",
                   "<html><head><title>A\x1D title</title></head><body bgcolor=\"#f\x1D" "ff\">"
                   "<p title=\"t\x02\">one\x01two</p></body></html>",
                   {"<title>A title</title>", "background-color:#fff;", "<p title=\"t\">onetwo</p>"},
                   {"\x1D", "\x01", "\x02"}}),
    [](const testing::TestParamInfo<RepairCase>& info) { return "Case" + std::to_string(info.index); });

// What the book's statement of accessibility rests on: the pictures the page shows from
// the book, which of them carry alternative text, and its headings.
TEST(PageRepair, TellsWhichPicturesHaveAlternativeText) {
    // A picture counts only when its src resolves to one of these keys, which is why "gone.png"
    // and the far address drop out of the third case.
    EpubNames names;
    names.files = {{"a.xhtml", "a.xhtml"}, {"pic one.jpg", "pic_one.jpg"}, {"b.png", "b.png"}};
    // For each page: the pictures from the book, those with real alt text, those whose alt is
    // empty or blank, the src values that lack alt, and whether any heading exists.
    const struct {
        const char* page;
        int pictures, described, decorative;
        std::vector<std::string> undescribed;
        bool headings;
    } cases[] = {
        {"<html><body><p>no pictures</p></body></html>", 0, 0, 0, {}, false},
        {"<html><body><h3>h</h3><img src=\"pic%20one.jpg\" alt=\"A pier\"><img src=\"b.png\" alt=\"\">"
         "<img src=\"b.png\" alt=\"  \"><img src=\"b.png\" alt></body></html>",
         4, 1, 3, {}, true},
        // Without alt, each picture once in the order of the page; pictures the book does
        // not hold are no pictures of it.
        {"<html><body><img src=\"b.png\"><img src=\"pic%20one.jpg\"><img src=\"b.png\">"
         "<img src=\"gone.png\"><img src=\"http://example.com/far.png\"></body></html>",
         3, 0, 0, {"b.png", "pic%20one.jpg"}, false},
    };
    // In the second case "A pier" is the one described picture, while alt="", an alt of two blanks
    // and a bare alt all count as decorative, giving 4, 1 and 3.
    for (const auto& c : cases) {
        XmlDocPtr page = ParseBookPage(c.page, "a.xhtml");
        ASSERT_TRUE(page);
        // PageAccess gets the same path and names that RepairedPage would, and uses them to decide
        // which pictures belong to the book.
        const PageAccessFacts facts = PageAccess(page.get(), "a.xhtml", names);
        EXPECT_EQ(facts.pictures, c.pictures) << c.page;
        EXPECT_EQ(facts.described, c.described) << c.page;
        EXPECT_EQ(facts.decorative, c.decorative) << c.page;
        // undescribed holds each src as written on the page ("pic%20one.jpg"), not its EPUB name.
        // It lists b.png once although b.png appears twice without alt.
        EXPECT_EQ(facts.undescribed, c.undescribed) << c.page;
        EXPECT_EQ(facts.headings, c.headings) << c.page;
    }
}

// RenameStyleAddresses rewrites url() and @import addresses through names.files. Each address is
// resolved from the folder of the sheet named in the second argument.
TEST(PageRepair, StyleSheetAddressesFollowRenamedFilesOnly) {
    EpubNames names;
    names.files = {{"paper texture.jpg", "paper_texture.jpg"}, {"more.css", "more.css"}};
    // The spaced name is renamed inside its quotes, and more.css keeps its name because it maps to
    // itself. The web address is left untouched, and url(gone.png) becomes none because the book
    // holds no such file.
    const std::string css = "body { background: url(\"paper texture.jpg\") }\n@import 'more.css';\n"
                            "h1 { background: url(http://example.com/x.png) } p { background: url(gone.png) }";
    // A file the book does not hold (missing from the documents' folder) is named nowhere:
    // an EPUB reader and epubcheck would look for it in the book.
    EXPECT_EQ(RenameStyleAddresses(css, "book.css", names),
              "body { background: url(\"paper_texture.jpg\") }\n@import 'more.css';\n"
              "h1 { background: url(http://example.com/x.png) } p { background: none }");
    // Imports of missing sheets go whole, with their media list and semicolon, whatever the case
    // of @IMPORT; only the newline between them is left. A property's url() of a missing file
    // becomes none, while an empty url() stays as it is.
    EXPECT_EQ(RenameStyleAddresses("@import url(\"gone.css\");\n@IMPORT 'gone2.css' screen;li { list-style: "
                                   "url( 'images/li-brown.png' ) disc } q { background: url() }",
                                   "book.css", names),
              "\nli { list-style: none disc } q { background: url() }");
}

// A style sheet in a folder names its files from that folder; the EPUB keeps every file
// in one folder under a name of its own.
TEST(PageRepair, AddressesAreReadFromTheFolderOfTheirFile) {
    // The keys carry their folders, and each EPUB name folds the folder into the file name.
    EpubNames names;
    names.files = {{"_static/basic.css", "_static_basic.css"}, {"_static/file.png", "_static_file.png"},
                   {"images/up.png", "images_up.png"}};
    // From "_static/classic.css", "basic.css" resolves to "_static/basic.css" and
    // "../images/up.png" climbs to "images/up.png". Each is then replaced by its flat name.
    EXPECT_EQ(RenameStyleAddresses("@import url(\"basic.css\"); a { background: url(file.png) } "
                                   "b { background: url(../images/up.png) }",
                                   "_static/classic.css", names),
              "@import url(\"_static_basic.css\"); a { background: url(_static_file.png) } "
              "b { background: url(images_up.png) }");
    // Addresses that already name files of the EPUB stay.
    const std::string renamed = "@import url(\"_static_basic.css\"); b { background: url(images_up.png) }";
    // Read from the sheet's folder, "_static_basic.css" would be "_static/_static_basic.css",
    // which is no key. Yet the address stays as it is rather than becoming none.
    EXPECT_EQ(RenameStyleAddresses(renamed, "_static/classic.css", names), renamed);
}

// A page of n elements nested in one another around the words "DEEPWORD", with a
// paragraph "TAIL" after them; unclosed leaves the elements open, as old pages do.
std::string NestedPage(int n, const std::string& tag, bool unclosed) {
    std::string page = "<html><body>";
    // The tag text is written in full inside each opening bracket, so "font size=2" gives "<font
    // size=2>" with its attribute.
    for (int i = 0; i < n; ++i) page += "<" + tag + ">";
    page += "DEEPWORD";
    if (!unclosed)
        for (int i = 0; i < n; ++i) page += "</" + tag + ">";
    return page + "<p>TAIL</p></body></html>";
}

// A page nested too deeply must make ParseBookPage throw a PlatformError that names the file. Any
// other page must parse and be repaired with both marker words kept.
TEST(PageRepair, ReadsDeepPagesWholeOrRefusesThemByName) {
    struct DepthCase {
        const char* what;
        std::string page;
        bool refused;
    };
    // With html and body around them, limit - 2 spans reach a depth of exactly limit. For the
    // unclosed divs, 2 + (limit - 3) + 1 for the paragraph inside them also gives limit.
    const int limit = static_cast<int>(kMaxPageDepth);
    // The NUL case adds '\0' as a char to a std::string, so the NUL stays in the page; inside a C
    // string literal it would end the text there.
    const DepthCase cases[] = {
        {"300 font tags never closed, as word processors write them", NestedPage(300, "font size=2", true), false},
        {"well-formed spans nested up to the limit", NestedPage(limit - 2, "span", false), false},
        {"divs nested up to the limit, read as HTML (the paragraph after them inside)", NestedPage(limit - 3, "div", true), false},
        {"a NUL between two elements", std::string("<html><body><p>before</p>") + '\0' + "<p>DEEPWORD</p><p>TAIL</p></body></html>", false},
        {"well-formed divs nested beyond the limit", NestedPage(limit + 10, "div", false), true},
        {"tags nested beyond the limit, read as HTML", NestedPage(limit + 10, "b", true), true},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both outcomes are checked. A refused case that parses fails on EXPECT_FALSE, and a case
        // meant to be read that throws fails in the catch.
        try {
            XmlDocPtr page = ParseBookPage(c.page, "deep page.htm");
            ASSERT_TRUE(page);
            EXPECT_FALSE(c.refused) << "read, not refused";
            EpubNames names;
            // The path has a space and an .htm ending. Its EPUB name only has to exist so that the
            // page counts as part of the book.
            names.files = {{"deep page.htm", "deep_page.htm.xhtml"}};
            const std::string out = RepairedPage(page.get(), "deep page.htm", names, "The Book", "en");
            EXPECT_NE(out.find("DEEPWORD"), std::string::npos);
            EXPECT_NE(out.find("TAIL"), std::string::npos);
        } catch (const PlatformError& e) {
            EXPECT_TRUE(c.refused) << e.what();
            // The message must quote the path as given, space included, so that the refused file
            // can be found.
            EXPECT_NE(std::string(e.what()).find("\"deep page.htm\""), std::string::npos) << e.what();
        }
    }
}

TEST(PageRepair, AnchorsThatCleanUpToOneNameGetAnIdEach) {
    // 20,000 anchors that differ only in characters an id cannot hold ("x" and fifteen
    // blanks or "!"), after one that already holds the second one's numbered id.
    const std::string base = "x" + std::string(15, '_');
    // This anchor is written already clean, as "x", fifteen underscores and "_2", so it keeps that
    // id and claims the number 2 before any clash happens.
    std::string page = "<html><body><a name=\"" + base + "_2\"></a>";
    const int count = 20000;
    // Bit k of the index picks "!" or a blank for each of the 15 places after "x", so all 2^15
    // patterns differ and 20,000 of them fit. For example, k = 1 gives "x!" followed by fourteen
    // blanks, and every pattern cleans up to the same base.
    const auto anchorNumber = [](int k) {
        std::string anchor = "x";
        for (int bit = 0; bit < 15; ++bit) anchor += (k >> bit) & 1 ? '!' : ' ';
        return anchor;
    };
    for (int k = 0; k < count; ++k) page += "<a name=\"" + anchorNumber(k) + "\"></a>";
    page += "</body></html>";
    XmlDocPtr doc = ParseBookPage(page, "anchors.htm");
    ASSERT_TRUE(doc);
    // The map goes from each anchor name as written on the page to the id it gets.
    const std::map<std::string, std::string> anchors = PageAnchors(doc.get());
    // There is one entry per anchor, the 20,000 generated plus the clean one, so no two raw names
    // are merged in the map.
    ASSERT_EQ(anchors.size(), static_cast<std::size_t>(count) + 1);
    std::set<std::string> ids;
    // set::insert returns false for a second equal id, which would mean that two anchors share one
    // id.
    for (const auto& [anchor, id] : anchors) EXPECT_TRUE(ids.insert(id).second) << id;
    EXPECT_EQ(anchors.at(base + "_2"), base + "_2");
    // The first clashing anchor, k = 0 with all blanks, takes the bare base. Each later one takes
    // the lowest number not yet used.
    EXPECT_EQ(anchors.at(anchorNumber(0)), base);
    EXPECT_EQ(anchors.at(anchorNumber(1)), base + "_3");  // _2 was taken
    // Numbered 3 to count + 1 in document order, none skipped.
    EXPECT_EQ(anchors.at(anchorNumber(count - 1)), base + "_" + std::to_string(count + 1));
}

// PageLinks gathers the links of a contents page that lead to another page of the book, with their
// targets given in EPUB names.
TEST(PageRepair, ContentsLinksPointOnlyAtOtherPages) {
    EpubNames names;
    names.files = {{"toc.htm", "toc.htm.xhtml"}, {"one.htm", "one.htm.xhtml"}, {"pic.jpg", "pic.jpg"},
                   {"book.css", "book.css"}};
    XmlDocPtr one = ParseBookPage("<html><body><h1 id=\"a\">One</h1></body></html>", "one.htm");
    names.anchors["one.htm"] = PageAnchors(one.get());
    // Only one.htm#a counts: "#top" stays on this page, the picture and the style sheet are not
    // pages, and the web address lies outside the book.
    XmlDocPtr toc = ParseBookPage("<html><body><a href=\"#top\">self</a> <a href=\"one.htm#a\">One\n  first</a> "
                                  "<a href=\"pic.jpg\">picture</a> <a href=\"book.css\">style</a> "
                                  "<a href=\"http://example.com/\">web</a><h1 id=\"top\">T</h1></body></html>",
                                  "toc.htm");
    // The contents page's own anchors are registered as well, just as each page's are before it is
    // repaired.
    names.anchors["toc.htm"] = PageAnchors(toc.get());
    const std::vector<EpubTocEntry> links = PageLinks(toc.get(), "toc.htm", names);
    ASSERT_EQ(links.size(), 1u);
    // The target joins the EPUB name to the id that one.htm's anchor map gives for "a"; that id is
    // unchanged here because it is already valid.
    EXPECT_EQ(links[0].target, "one.htm.xhtml#a");
    // The line break and the run of blanks in the link text are folded into a single space.
    EXPECT_EQ(links[0].text, "One first");
}

}  // namespace
}  // namespace quillory
