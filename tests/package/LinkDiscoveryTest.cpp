/*
 * Tests link discovery, which turns a list of page names into every file a book needs, along with
 * the helpers that discovery relies on. DiscoverLinkedFiles takes CRLF-ended spine names, a source
 * folder, a table-of-contents switch and an optional list for missing files. It reads each page
 * from folders built with TempDir and returns one CRLF-ended name per file, which Lines splits for
 * comparison. NameInSourceFolder and LeadsOutsideSourceFolder judge a single target against its
 * page, and DropOutsideReferences rewrites a page in place. CollectSources copies manifest files
 * from the source folder to the work folder, and ListNamedAnchors lists one page's anchor names.
 */
#include <gtest/gtest.h>

#include "book/Globals.h"
#include "book/PublicationRecord.h"
#include "markup/TagScan.h"
#include "package/LinkDiscovery.h"
#include "package/TestSupport.h"
#include "support/TempDir.h"
#include "text/StringList.h"

using namespace quillory;
using quillory::test::TempDir;
using quillory::test::Has;
using quillory::test::Lines;

// The expected list shows the rules at once: fragments merge with their page, so b.htm appears
// once. Links to the web, above the folder, to a drive, with a backslash, empty or unclosed are
// not kept, and neither are photo.jpeg or p.pdf. The href on abbr counts, and deep.htm is missing
// because links on a linked page are not followed.
TEST(DiscoverLinkedFiles, CollectsLinkedPagesImagesAndStyleSheetsOnce) {
    TempDir src;
    src.write("a.htm",
              "<html><head><LINK rel=\"stylesheet\" HREF=\"s.css\"><link href=\"other/x.css\"></head><body>\n"
              "<a href=\"b.htm\">b</a> <A HREF=\"b.htm#x\">b again</A> <a href=\"#top\">top</a>\n"
              "<a href=\"http://example.com/w.htm\">web</a> <a href=\"../up.htm\">up</a> <a href=\"c:x.htm\">drive</a>\n"
              "<img src=\"pic.jpg\"> <IMG SRC=\"PIC2.JPG\"> <img src=\"photo.jpeg\"> <img src=\"sub\\p.gif\">\n"
              "<a name=\"n\">no href</a> <abbr href=\"abbr.htm\">tags that begin with a count</abbr>\n"
              "<a href=\"notes.TXT\">notes</a> <a href=\"data.xml\">x</a> <a href=\"p.pdf\">pdf</a>\n"
              "<a href=\"\">empty</a> <a href=\"unclosed.htm>broken</a>\n"
              "</body></html>\n");
    src.write("b.htm", "<a href=\"deep.htm\">two levels away</a>");
    // The trailing CRLF is part of the spine text; false turns the table-of-contents switch off.
    const std::string result = DiscoverLinkedFiles("a.htm\r\n", src.path(), false);
    EXPECT_EQ(Lines(result), (StringList{"a.htm", "abbr.htm", "b.htm", "data.xml", "notes.TXT", "other/x.css", "pic.jpg",
                                         "PIC2.JPG", "s.css"}));
}

// Files in folders below the source folder travel with their paths; what lies above
// it, on the web or nowhere does not, and a missing file is told with its page.
TEST(DiscoverLinkedFiles, FilesInFoldersBelowTheSourceFolder) {
    // Targets with "./" or "images/../" collapse to one name, images/map.png. A doubled slash, a
    // leading slash, "../" and file: targets are all dropped.
    TempDir src;
    // Values in single quotes (images/gone.png, sub/page.html) are found as double-quoted ones are.
    src.write("a.htm", "<link href=\"css/book.css\"><img src=\"./images/map.png\" alt=\"Map\">"
                       "<img src='images/gone.png'><img src=\"images/../images/map.png\">"
                       "<img src=\"../up.png\"><img src=\"/usr/share/x.png\"><img src=\"images//x.png\">"
                       "<a href='sub/page.html#part'>sub</a><a href=\"file:///tmp/f.htm\">file</a>");
    // References inside a sheet resolve against the sheet's own folder: url(title.png) becomes
    // css/title.png, and "../images/dot.gif" becomes images/dot.gif. URL( ... ) matches in any
    // case and with spaces inside the brackets.
    src.write("css/book.css", "@import url(\"base.css\"); @import 'print.css';\n"
                              "li { background: URL( \"../images/dot.gif\" ) } h1 { background: url(title.png) }");
    // base.css and book.css import each other, so the loop ends only because each sheet is read at
    // most once.
    src.write("css/base.css", "@import \"book.css\"; p { background: url(../images/dot.gif) }");  // read once each
    src.write("css/print.css", "");
    src.write("images/dot.gif", "gif");
    src.write("images/map.png", "png");
    src.write("sub/page.html", "<p>x</p>");
    // Each missing file is recorded as "page: target as written", and the missing file still
    // appears in the returned list.
    StringList missing;
    EXPECT_EQ(Lines(DiscoverLinkedFiles("a.htm\r\n", src.path(), false, &missing)),
              (StringList{"a.htm", "css/base.css", "css/book.css", "css/print.css", "css/title.png", "images/dot.gif",
                          "images/gone.png", "images/map.png", "sub/page.html"}));
    // The order follows reading order: a.htm is read before the sheet it links.
    EXPECT_EQ(missing, (StringList{"a.htm: images/gone.png", "css/book.css: title.png"}));
}

// A page that joins the book through a link brings its pictures and style sheets (and
// what those sheets use) as a listed page does; its own links to pages are not followed,
// and a page the generated table of contents stands in for brings nothing.
TEST(DiscoverLinkedFiles, PagesJoinedThroughLinksBringTheirPicturesAndStyleSheets) {
    // The toc switch is true here, so toc.html, linked from index.html, is dropped and its
    // toc-only.png never appears.
    TempDir src;
    src.write("index.html", "<a href=\"manual/intro.html\">intro</a><a href=\"toc.html\">contents</a>");
    // On a joined page only pictures and style sheets count: the rel="prev" link and deep.html are
    // absent. ../../up.png climbs above the source folder and is dropped.
    src.write("manual/intro.html", "<link rel=\"stylesheet\" href=\"../css/book.css\"><link rel=\"prev\" href=\"x.html\">"
                                   "<img src=\"../images/prev.png\"><img src=\"gone.gif\"><img src=\"../../up.png\">"
                                   "<a href=\"deep.html\">two levels away</a>");
    src.write("toc.html", "<img src=\"images/toc-only.png\">");
    src.write("css/book.css", "h1 { background: url(../images/title.png) }");
    src.write("images/prev.png", "png");
    src.write("images/title.png", "png");
    src.write("images/toc-only.png", "png");
    StringList missing;
    // gone.gif resolves against the page's folder to manual/gone.gif, yet the missing note keeps
    // the target as written.
    EXPECT_EQ(Lines(DiscoverLinkedFiles("index.html\r\n", src.path(), true, &missing)),
              (StringList{"css/book.css", "images/prev.png", "images/title.png", "index.html", "manual/gone.gif",
                          "manual/intro.html"}));
    EXPECT_EQ(missing, (StringList{"manual/intro.html: gone.gif"}));
    // Without the generated table of contents the linked contents page is a page of the
    // book, and its picture comes along.
    EXPECT_TRUE(Has(DiscoverLinkedFiles("index.html\r\n", src.path(), false), "images/toc-only.png\r\n"));
}

// Both functions resolve a target against the folder of the page that holds it. A target that
// cannot be named is not always outside: web, mailto, backslash, doubled-slash and empty targets
// all give "" and false.
TEST(LinkDiscovery, WhereATargetLeads) {
    const struct {
        const char* page;
        const char* target;
        const char* name;  // NameInSourceFolder
        bool outside;      // LeadsOutsideSourceFolder
    } cases[] = {
        {"a.htm", "b.htm", "b.htm", false},
        {"a.htm", "./img/p.png", "img/p.png", false},
        {"sub/a.htm", "../img/p.png", "img/p.png", false},
        {"sub/a.htm", "p.png", "sub/p.png", false},
        {"a.htm", "img/../../p.png", "", true},
        {"a.htm", "../p.png", "", true},
        {"a.htm", "/etc/p.png", "", true},
        {"a.htm", "file:///etc/p.png", "", true},
        {"a.htm", "FILE:p.png", "", true},
        {"a.htm", "c:\\p.png", "", true},
        {"a.htm", "\\\\server\\p.png", "", true},
        {"a.htm", "http://example.com/p.png", "", false},
        {"a.htm", "mailto:jo@example.org", "", false},
        {"a.htm", "img\\p.png", "", false},
        {"a.htm", "img//p.png", "", false},
        {"a.htm", "", "", false},
    };
    // The page and target streamed after each check identify the failing row.
    for (const auto& c : cases) {
        EXPECT_EQ(NameInSourceFolder(c.page, c.target), c.name) << c.page << " " << c.target;
        EXPECT_EQ(LeadsOutsideSourceFolder(c.page, c.target), c.outside) << c.page << " " << c.target;
    }
}

// The page holds links leading above the folder, to an absolute path, to file: and to the web,
// next to a plain relative one.
TEST(LinkDiscovery, ReferencesOutsideTheSourceFolderLeaveThePage) {
    std::string page =
        "<p><a href=\"../other/book.html#ch2\" >the other book</a> and <a href=\"near.html\" >near</a>"
        "<img src=\"/usr/share/pics/a.png\" alt=\"A &amp; B\" /><img src=\"file:///x.png\" />"
        "<link rel=\"stylesheet\" href=\"../../s.css\" /><a href=\"http://example.com/\" >web</a></p>";
    StringList notes;
    // Outside anchors keep their element and words but lose the href. Outside pictures and the
    // style-sheet link vanish, leaving only the alt text with a space on each side. Notes keep
    // each target as written, fragment included, in page order.
    DropOutsideReferences(page, "a.htm", notes);
    // The picture's words stand apart from the words beside it.
    EXPECT_EQ(page, "<p><a >the other book</a> and <a href=\"near.html\" >near</a> A &amp; B "
                    "<a href=\"http://example.com/\" >web</a></p>");
    EXPECT_EQ(notes, (StringList{"a.htm: ../other/book.html#ch2", "a.htm: /usr/share/pics/a.png", "a.htm: file:///x.png",
                                 "a.htm: ../../s.css"}));
}

TEST(DiscoverLinkedFiles, SortsMergesAndKeepsNamesDifferingInCase) {
    TempDir src;
    src.write("b.htm", "<a href=\"A.htm\">x</a><a href=\"a.htm\">y</a><a href=\"c.htm\">z</a><a href=\"c.htm\">z</a>");
    src.write("z.htm", "<a href=\"b.htm\">back</a>");
    // A missing spine page contributes nothing but stays in the list.
    EXPECT_EQ(Lines(DiscoverLinkedFiles("z.htm\r\nb.htm\r\nmissing.htm\r\n", src.path(), false)),
              (StringList{"A.htm", "a.htm", "b.htm", "c.htm", "missing.htm", "z.htm"}));
    // An empty spine and one holding only a blank line both give an empty string.
    EXPECT_EQ(DiscoverLinkedFiles("", src.path(), false), "");
    EXPECT_EQ(DiscoverLinkedFiles(" \r\n", src.path(), false), "");
}

TEST(DiscoverLinkedFiles, TableOfContentsSwitchDropsLinkedTocPagesOnly) {
    TempDir src;
    src.write("a.htm", "<a href=\"toc.htm\">t</a><a href=\"contents-toc.html\">c</a><a href=\"TOC.xhtml\">x</a>"
                       "<a href=\"b.htm\">b</a>");
    src.write("Tictoc.htm", "<p>a chapter whose name holds toc.</p>");
    src.write("toc.htm", "<a href=\"a.htm\">a</a>");
    struct Case {
        std::string spine;
        bool toc;
        StringList expected;
    };
    // Each row pairs a spine and the switch with the exact sorted result.
    const Case cases[] = {
        {"a.htm\r\n", true, {"a.htm", "b.htm"}},
        {"a.htm\r\n", false, {"a.htm", "b.htm", "contents-toc.html", "toc.htm", "TOC.xhtml"}},
        // Listed documents stay whatever their names hold.
        {"a.htm\r\nTictoc.htm\r\n", true, {"a.htm", "b.htm", "Tictoc.htm"}},
        {"a.htm\r\ntoc.htm\r\n", true, {"a.htm", "b.htm", "toc.htm"}},
        // A single entry is never dropped.
        {"toc.htm\r\n", true, {"a.htm", "toc.htm"}},
    };
    // The spine and switch are streamed so a failing row can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(Lines(DiscoverLinkedFiles(c.spine, src.path(), c.toc)), c.expected) << c.spine << c.toc;

    // A lone toc page with no links still yields itself.
    TempDir lone;
    lone.write("toc.htm", "<p>no links</p>");
    EXPECT_EQ(Lines(DiscoverLinkedFiles("toc.htm\r\n", lone.path(), true)), (StringList{"toc.htm"}));
}

// Each page ends inside an unfinished tag. Links before the break are kept, and the unfinished img
// in a.htm adds no x.gif.
TEST(DiscoverLinkedFiles, UnfinishedTagsEndTheScanQuietly) {
    TempDir src;
    src.write("a.htm", "<a href=\"b.htm\">b</a> text <img src=\"x.gif\"");
    src.write("b.htm", "<a href=\"c.htm\">c</a><a");
    src.write("c.htm", "<link href=\"s.css\"> <img");
    EXPECT_EQ(Lines(DiscoverLinkedFiles("a.htm\r\nb.htm\r\nc.htm\r\n", src.path(), false)),
              (StringList{"a.htm", "b.htm", "c.htm", "s.css"}));
}

// The same name, once as a single byte and once as UTF-8, resolves to the one file on disk. It is
// listed once, in its single-byte form.
TEST(DiscoverLinkedFiles, LinksInWindows1252AndUtf8PagesNameTheSameFile) {
    TempDir src;
    src.write("w.htm", "<a href=\"caf\xE9.htm\">caf\xE9</a>");           // Windows-1252
    src.write("u.htm", "<a href=\"caf\xC3\xA9.htm\">caf\xC3\xA9</a>");   // UTF-8, no mark
    src.write("caf\xC3\xA9.htm", "<p>x</p>");                            // the name on disk is UTF-8
    EXPECT_EQ(Lines(DiscoverLinkedFiles("u.htm\r\nw.htm\r\n", src.path(), false)),
              (StringList{"caf\xE9.htm", "u.htm", "w.htm"}));
}

// Present files are copied into the work folder, and missing ones leave ManifestFiles with the
// order of the rest kept.
TEST(CollectSources, CopiesPresentFilesAndDropsMissingOnes) {
    TempDir src, work;
    src.write("a.htm", "A");
    src.write("s.css", "S");
    PublicationRecord info;
    info.ManifestFiles = {"a.htm", "gone.jpg", "s.css", "also-gone.htm"};
    Globals g;
    g.SourceFolder = src.path();
    g.WorkFolder = work.path();
    CollectSources(info, g);
    EXPECT_EQ(info.ManifestFiles, (StringList{"a.htm", "s.css"}));
    EXPECT_EQ(TempDir::read(work.path() + "a.htm"), "A");
    EXPECT_EQ(TempDir::read(work.path() + "s.css"), "S");

    // A second run over files that are all present must leave the list as it is.
    CollectSources(info, g);  // all present: unchanged
    EXPECT_EQ(info.ManifestFiles, (StringList{"a.htm", "s.css"}));

    // A name listed again and again: each listing stays (or goes) with its file, in order.
    info.ManifestFiles = {"a.htm", "gone.jpg", "a.htm", "s.css", "gone.jpg", "a.htm"};
    // Each repeated entry is judged by itself, so all three a.htm entries stay and both gone.jpg
    // entries go.
    CollectSources(info, g);
    EXPECT_EQ(info.ManifestFiles, (StringList{"a.htm", "a.htm", "s.css", "a.htm"}));
    EXPECT_EQ(TempDir::read(work.path() + "a.htm"), "A");
}

// Both an href and an anchor name that hold a line break are dropped entirely.
TEST(LinkDiscovery, NamesHoldingLineBreaksStayOutOfTheLineLists) {
    // The name lists travel one name per line: a name broken over lines would turn into
    // bogus entries ("glossary", "", ".txt") instead of one.
    TempDir d;
    d.write("a.htm", "<a href=\"glossary\r\nnotes.txt\">g</a><a href=\"b.htm\">b</a>"
                     "<a name=\"one\ntwo\">x</a><a name=\"ok\">y</a>");
    EXPECT_EQ(Lines(DiscoverLinkedFiles("a.htm\r\n", d.path(), false)), (StringList{"a.htm", "b.htm"}));
    // Anchors come back as the page's file name, then "#", then the name, with no folder.
    EXPECT_EQ(Lines(ListNamedAnchors(d.path() + "a.htm")), (StringList{"a.htm#ok"}));
}

// Only name attributes on a tags count, in page order, whether before or after href. A name
// repeated in another case ("part1") merges with the first spelling. A name holding "=" or left
// unterminated at the end is skipped.
TEST(ListNamedAnchors, NameAttributesInOrderOnceEach) {
    TempDir d;
    // write returns the full path of the file it created, which ListNamedAnchors needs.
    const std::string path =
        d.write("ch2.htm",
                "<a name=\"Part1\">one</a><A NAME=\"two\"></A><a name=\"part1\">again</a>\n"
                "<a id=\"byid\">ids do not count</a><h2 name=\"h\">other tags neither</h2>\n"
                "<a href=\"x.htm\" name=\"three\">x</a><a name=\"a=b\">holds =</a><a name=\"four");
    EXPECT_EQ(Lines(ListNamedAnchors(path)), (StringList{"ch2.htm#Part1", "ch2.htm#two", "ch2.htm#three"}));
    // A missing file gives an empty string rather than an error.
    EXPECT_EQ(ListNamedAnchors(d.path() + "missing.htm"), "");
    // Names are collected per file: Part1 appears again for ch3.htm, and the unterminated "x" is
    // skipped.
    const std::string other = d.write("ch3.htm", "<a name=\"Part1\"></a><a name=\"x\"");
    EXPECT_EQ(Lines(ListNamedAnchors(other)), (StringList{"ch3.htm#Part1"}));
}
