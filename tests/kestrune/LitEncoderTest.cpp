// The parts of the LIT writer that can be checked byte for byte: the directory, the
// binary markup, the code tables and the CSS that decides block flags and page breaks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lit/BinaryMarkup.h"
#include "lit/CodeTables.h"
#include "lit/CssDisplay.h"
#include "lit/LitBytes.h"
#include "lit/LitDirectory.h"
#include "lit/LitWriter.h"

namespace quillory::kestrune::lit {
namespace {

// Renders bytes as upper-case hex pairs joined by single blanks, so "\x81\x00" becomes "81 00".
// The checks below compare these strings instead of raw bytes so that a failure prints a readable
// byte diff. The range loop turns each char into unsigned char, so a byte such as 0xE8 indexes the
// digits as E and 8 rather than through a negative shift.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        // The blank goes before every pair but the first, so an empty input gives "" and there is
        // never a trailing blank.
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Encints are big-endian groups of 7 bits with the high bit set on every byte but the last. For
// 1761 = 13*128 + 97 this gives 0x80|13 = 8D, then 0x61. For 0x80 = 1*128 + 0 it gives 81 00, so
// one extra byte starts at 128.
TEST(LitBytes, EncIntsAndCodePointsAsTheFormatWritesThem) {
    const struct {
        std::uint64_t value;
        const char* encint;
    } cases[] = {{0, "00"}, {0x7F, "7F"}, {0x80, "81 00"}, {1761, "8D 61"}, {356, "82 64"}, {0xFE, "81 7E"},
                 {0x11D37DC0CA67E278ULL, "91 E9 DF B8 8C D3 9F C4 78"}};
    for (const auto& c : cases) {
        std::string out;
        PutEncInt(out, c.value);
        EXPECT_EQ(Hex(out), c.encint) << c.value;
    }
    std::string cp;
    // Code points are written as UTF-8, one to three bytes here. 0x05 stays 05. 0x83EB splits into
    // 1000 / 001111 / 101011 and becomes E8 8F AB. 0x8000 gives E8 80 80, the prefix that later
    // marks attributes written by name.
    for (std::uint32_t v : {0x05u, 0x83EBu, 0xFFFFu, 0x8000u}) PutCodePoint(cp, v);
    EXPECT_EQ(Hex(cp), "05 E8 8F AB EF BF BF E8 80 80");
    EXPECT_EQ(Hex(GuidBytes(kLzxGuid)), "C6 07 90 0A 76 40 D3 11 87 89 00 00 F8 10 57 54");
}

// ---- the directory ----------------------------------------------------------------------

std::uint64_t ReadEncInt(const std::string& s, std::size_t& at) {
    // Reverses the encint writer and moves at past the number. For "8D 61" v becomes 0x0D, then
    // (0x0D << 7) | 0x61 = 1761, and the loop stops at 0x61 because its high bit is clear. s.at
    // throws std::out_of_range if the string ends inside a number.
    std::uint64_t v = 0;
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(s.at(at++));
        v = (v << 7) | (c & 0x7F);
        if (!(c & 0x80)) return v;
    }
}

// Little-endian read: i runs from the highest byte down, so bytes 01 00 00 00 give 1.
std::uint32_t U32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s.at(at + static_cast<std::size_t>(i)));
    return v;
}

// Little-endian two-byte read: the byte at at is the low half, the next byte the high half.
std::uint16_t U16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s.at(at)) |
                                      (static_cast<unsigned char>(s.at(at + 1)) << 8));
}

// The long names make large counts overflow one chunk, so 400 and 1500 entries test the split. The
// single-chunk counts test the case that needs no index.
TEST(LitDirectory, ManyEntriesSplitIntoChunksAReaderWalksBackInOrder) {
    for (const int count : {1, 5, 6, 400, 1500}) {
        SCOPED_TRACE(count);
        std::vector<DirectoryEntry> entries;
        for (int i = 0; i < count; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/data/chapter_%05d_with_a_longish_name/content", i);
            // The second and fourth fields come back as the second and fourth encints after the
            // name. The offset i * 1000 lets each entry be matched to its position in the listing.
            entries.push_back({name, 1, static_cast<std::uint64_t>(i) * 1000, 999});
        }
        const DirectoryChunks chunks = BuildDirectoryChunks(entries);
        ASSERT_FALSE(chunks.listing.empty());
        // An index chunk is built exactly when there is more than one listing chunk.
        EXPECT_EQ(chunks.index.empty(), chunks.listing.size() == 1);
        std::size_t seen = 0;
        for (std::size_t c = 0; c < chunks.listing.size(); ++c) {
            const std::string& chunk = chunks.listing[c];
            ASSERT_EQ(chunk.size(), kDirectoryChunkSize);
            EXPECT_EQ(chunk.substr(0, 4), "AOLL");
            // The last two bytes of a chunk hold how many entries it carries, and
            // BuildDirectoryChunks reports the same count in counts.
            const std::uint16_t inChunk = U16(chunk, kDirectoryChunkSize - 2);
            EXPECT_EQ(inChunk, chunks.counts[c]);
            // Offset 0x20 carries the running total of entries in earlier chunks, so seen must
            // match before this chunk's entries are read.
            EXPECT_EQ(U32(chunk, 0x20), seen);  // entries before this chunk
            // Entries start at 0x30. Each one is an encint name length, the name itself, and then
            // three encints.
            std::size_t at = 0x30;
            for (std::uint16_t k = 0; k < inChunk; ++k, ++seen) {
                if (k % 5 == 0) {  // quick references, stored last-first before the count
                    // Entry 0 is referenced at size-4, entry 5 at size-6, and so on toward the
                    // chunk's start. Each value is the entry's distance from 0x30.
                    EXPECT_EQ(U16(chunk, kDirectoryChunkSize - 4 - 2 * (k / 5)), at - 0x30);
                }
                const std::uint64_t length = ReadEncInt(chunk, at);
                EXPECT_EQ(chunk.substr(at, length), entries[seen].name);
                at += length;
                EXPECT_EQ(ReadEncInt(chunk, at), 1u);
                EXPECT_EQ(ReadEncInt(chunk, at), entries[seen].offset);
                EXPECT_EQ(ReadEncInt(chunk, at), 999u);
            }
            // The free-space field and the quick references leave the entries intact.
            EXPECT_EQ(U32(chunk, 4), kDirectoryChunkSize - 50 - (at - 0x30));
            // (inChunk + 4) / 5 rounds up, so 6 entries need 2 references. Entries, references and
            // the count must all fit in the chunk without overlapping.
            EXPECT_LE(at + 2 * ((inChunk + 4) / 5) + 2, kDirectoryChunkSize);
        }
        // Walking every chunk in order must visit every entry exactly once and in the order they
        // were given.
        EXPECT_EQ(seen, entries.size());
    }
}

// Three entries, a content length of 14 and a third argument that this test doesn't check.
TEST(LitDirectory, HeadCarriesPiecesThatAddUpToTheFile) {
    std::vector<DirectoryEntry> entries = {{"/manifest", 0, 0, 10}, {"/Version", 0, 10, 4}, {"/data/", 0, 0, 0}};
    const std::string head = ContainerHead(entries, 14, 1234);
    EXPECT_EQ(head.substr(0, 8), "ITOLITLS");
    // Pieces follow each other without gaps; the content offset is the end of the head.
    std::uint64_t expected = 40 + 80 + 232;
    // The piece table starts at 0x28 with 16 bytes per piece: the offset at +0 and the length at
    // +8. Each offset must equal the previous offset plus its length.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(U32(head, 0x28 + 16 * static_cast<std::size_t>(i)), expected) << i;
        expected += U32(head, 0x28 + 16 * static_cast<std::size_t>(i) + 8);
    }
    // The five pieces end exactly at the end of the head, so nothing follows them and no bytes are
    // missing.
    EXPECT_EQ(expected, head.size());
    EXPECT_EQ(U32(head, 0x78 + 0xC8 + 16), head.size());      // ITSF content offset
    // The file size is the head plus the 14 content bytes passed in.
    EXPECT_EQ(U32(head, 0x160 + 8), head.size() + 14);       // piece 0: file size
    // Three entries were given, but the head counts four because the root is added.
    EXPECT_EQ(U32(head, 0x78 + 0x40), 4u);                   // entries, with the root
}

// ---- binary markup ----------------------------------------------------------------------

EncodedPage Encode(const std::string& xhtml, const BookLinks& links = {}, const std::string& ownId = "ch1") {
    // The parser reports whether it fell back to HTML, and the encoder needs that flag. The last
    // argument caps the markup size: a later test shows that a cap of 100 refuses a body of 1000
    // characters.
    bool asHtml = false;
    DocPtr doc = ParsePage(xhtml, "page.xhtml", &asHtml);
    EXPECT_TRUE(doc);
    return EncodePage(doc.get(), asHtml, ownId, links, 1 << 20);
}

// Concatenates byte strings. Parts that contain NUL are built as std::string(ptr, n) so that their
// zeros survive, because a plain literal would stop at its first NUL.
std::string Bytes(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) out += p;
    return out;
}

TEST(BinaryMarkup, PageStartsAsTheFormatsWorkedExample) {
    BookLinks links;
    links.idByHref = {{"ch2.html", "ch2"}, {"ch1.html", "ch1"}};
    const EncodedPage page = Encode(
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Chapter One</title></head>"
        "<body class=\"calibre\"><h1 id=\"toc\">T</h1><p><a href=\"ch2.html#sec2\">x</a> <a href=\"#toc\">y</a> "
        "<a href=\"http://example.com/a b\">z</a></p></body></html>",
        links);
    const std::string expected = Bytes({
        std::string("\0\x01\x32", 3), "\xE8\x80\x80\x06xmlns\x1Dhttp://www.w3.org/1999/xhtml", std::string("\0", 1),
        std::string("\0\x0D\x30\0", 4), std::string("\0\x0D\x65\0", 4), "Chapter One", std::string("\0\x0E\0", 3),
        std::string("\0\x0E\0", 3),
        std::string("\0\x05\x10", 3), "\xE8\x8F\xAA\x08" "calibre", std::string("\0", 1),
        std::string("\0\x05\x2A", 3), "\xE8\x8F\xAB\x04toc", std::string("\0", 1), "T", std::string("\0\x06\0", 3),
        std::string("\0\x05\x4A\0", 4),
        std::string("\0\x01\x03\x01\x0A\x02", 6), "ch2#sec2", std::string("\0", 1), "x", std::string("\0\x02\0", 3), " ",
        std::string("\0\x01\x03\x01\x09\x02", 6), "ch1#toc", std::string("\0", 1), "y", std::string("\0\x02\0", 3), " ",
        std::string("\0\x01\x03\x01\x18\x03", 6), "http://example.com/a b", std::string("\0", 1), "z",
        std::string("\0\x02\0", 3),
        std::string("\0\x06\0", 3), std::string("\0\x06\0", 3), std::string("\0\x02\0", 3),
    });
    // Comparing the hex forms makes a mismatch show byte by byte.
    EXPECT_EQ(Hex(page.markup), Hex(expected));
    ASSERT_EQ(page.anchors.size(), 1u);
    EXPECT_EQ(page.anchors[0].first, "toc");
    // An anchor holds an element's id and the offset of that element's start tag in the markup.
    EXPECT_EQ(page.markup.substr(page.anchors[0].second, 3), std::string("\0\x05\x2A", 3));
    // Each page starts a reading page at its body, below html.
    ASSERT_EQ(page.breaks.size(), 1u);
    EXPECT_EQ(page.markup.substr(page.breaks[0].offset, 3), std::string("\0\x05\x10", 3));
    // Ancestors are stored as tag offsets: html opens the markup at offset 0, so the body's break
    // lists {0}.
    EXPECT_EQ(page.breaks[0].ancestors, std::vector<std::uint32_t>{0});
}

// A page in a folder of the package names its pictures, pages and style sheets from its
// own folder, as a reader resolves them.
TEST(BinaryMarkup, PagesInFoldersNameTheirFilesFromTheirFolder) {
    // Hrefs are keyed relative to the package folder. LinkValue has to resolve each value against
    // the page's folder before looking it up.
    BookLinks links;
    links.idByHref = {{"index.html.xhtml", "index"}, {"chapters/pics/deck.jpg", "deck"},
                      {"images/prev.png", "prev"}, {"chapters/two.html.xhtml", "two"}};
    const struct {
        const char* page;
        const char* value;
        const char* stored;
    } cases[] = {
        {"chapters/one.html.xhtml", "pics/deck.jpg", "\x02" "deck"},
        {"chapters/one.html.xhtml", "./pics/deck.jpg", "\x02" "deck"},
        {"chapters/one.html.xhtml", "../images/prev.png", "\x02" "prev"},
        {"chapters/one.html.xhtml", "../index.html.xhtml#top", "\x02" "index#top"},
        {"chapters/one.html.xhtml", "two.html.xhtml", "\x02" "two"},
        {"chapters/one.html.xhtml", "#here", "\x02" "own#here"},
        // Named from the package folder, the same values would miss.
        {"chapters/one.html.xhtml", "images/prev.png", "\x03" "images/prev.png"},
        {"chapters/one.html.xhtml", "../../index.html.xhtml", "\x03" "../../index.html.xhtml"},
        {"index.html.xhtml", "chapters/pics/deck.jpg", "\x02" "deck"},
        {"index.html.xhtml", "chapters/../images/prev.png", "\x02" "prev"},
        {"index.html.xhtml", "../index.html.xhtml", "\x03" "../index.html.xhtml"},
        {"", "images/prev.png", "\x02" "prev"},
    };
    // The value is resolved from the page's folder, and "." and ".." are collapsed. A hit is
    // stored as \x02 plus the id, keeping any fragment. A bare "#here" uses the own id. A miss,
    // including a path that climbs above the package, is stored as \x03 plus the value unchanged.
    // An empty page href resolves from the package folder.
    for (const auto& c : cases)
        EXPECT_EQ(LinkValue(c.value, "own", links, c.page), c.stored) << c.page << " " << c.value;

    // The style sheet a page in a folder links with "../" shapes its elements (the body's
    // markup is the same as a page beside the sheet's folder gets; a sheet missed leaves it
    // different).
    links.styleSheetByHref.emplace("css/m.css", StyleSheet("span { display: block }"));
    // Encodes a one-span page that links the sheet through href, as if the page lived at pageHref.
    // The span only becomes a block if href resolves to css/m.css.
    const auto encode = [&links](const std::string& href, const std::string& pageHref) {
        bool asHtml = false;
        DocPtr doc = ParsePage("<html><head><link rel=\"stylesheet\" href=\"" + href +
                                   "\"/></head><body><p><span>x</span></p></body></html>",
                               "page.xhtml", &asHtml);
        const std::string markup = EncodePage(doc.get(), asHtml, "p", links, 1 << 20, pageHref).markup;
        // The comparison starts at the body's start tag, because the head still holds the link's
        // href text, which differs between the cases.
        return markup.substr(markup.find(std::string("\0\x05\x10", 3)));  // from the body on
    };
    const std::string fromFolder = encode("../css/m.css", "chapters/one.html.xhtml");
    // "../css/m.css" from the chapters folder and "css/m.css" from the package folder name the
    // same sheet, so the bodies match byte for byte.
    EXPECT_EQ(Hex(fromFolder), Hex(encode("css/m.css", "index.html.xhtml")));
    // From inside chapters, "css/m.css" names chapters/css/m.css, which doesn't exist, so the span
    // stays inline and the markup differs.
    EXPECT_NE(Hex(encode("css/m.css", "chapters/one.html.xhtml")), Hex(encode("css/m.css", "index.html.xhtml")));
}

TEST(BinaryMarkup, BlanksFlagsAndValuesFollowTheRules) {
    const struct {
        const char* body;  // inside <html><body>...</body></html>
        std::string expected;  // the markup of the body's content
    } cases[] = {
        // Runs of blanks become one; blank text between blocks goes.
        {"<p>a \n\t b</p>\n  <p>c</p>", Bytes({std::string("\0\x05\x4A\0", 4), "a b", std::string("\0\x06\0", 3),
                                              std::string("\0\x05\x4A\0", 4), "c", std::string("\0\x06\0", 3)})},
        // Blanks between inline elements stay, as one blank.
        {"<p><b>a</b>   <i>b</i></p>",
         Bytes({std::string("\0\x05\x4A\0", 4), std::string("\0\x01\x08\0", 4), "a", std::string("\0\x02\0", 3), " ",
                std::string("\0\x01\x33\0", 4), "b", std::string("\0\x02\0", 3), std::string("\0\x06\0", 3)})},
        // pre keeps them.
        {"<pre>a\n  b</pre>", Bytes({std::string("\0\x05\x4D\0", 4), "a\n  b", std::string("\0\x06\0", 3)})},
        // Empty elements close in their start; numbers are numbers; unknown names are custom.
        {"<p><img src=\"x.png\" border=\"1\" data-x=\"007\"/></p>",
         Bytes({std::string("\0\x05\x4A\0", 4), std::string("\0\x03\x35", 3), "\xCF\xAC\x07\x03x.png",
                "\xCF\xAD\xEF\xBF\xBF\x02", "\xE8\x80\x80\x07" "data-x\x04" "007", std::string("\0", 1),
                std::string("\0\x06\0", 3)})},
        // A style sheet can make an inline element a block, and a block inline.
        {"<style>span.b { display: block } p { display: inline }</style><span class=\"b\">x</span><p>y</p>",
         Bytes({std::string("\0\x05\x5A\0", 4), "span.b { display: block } p { display: inline }",
                std::string("\0\x06\0", 3), std::string("\0\x05\x57\xE8\x8F\xAA\x02\x62\0", 9), "x",
                std::string("\0\x06\0", 3), std::string("\0\x01\x4A\0", 4), "y", std::string("\0\x02\0", 3)})},
        // Character references are resolved; markup characters are plain text.
        {"<p>&lt;&amp;&#8220;</p>", Bytes({std::string("\0\x05\x4A\0", 4), "<&\xE2\x80\x9C", std::string("\0\x06\0", 3)})},
    };
    // Each case holds only the body's content, and the fixed html and body tags around it are
    // checked or cut off here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const EncodedPage page = Encode(std::string("<html><body>") + c.body + "</body></html>");
        // An html start with no attributes (0x01, tag 0x32, then the terminating 0), followed by
        // the body start, which is a block (0x05, tag 0x10, 0).
        const std::string start = std::string("\0\x01\x32\0\0\x05\x10\0", 8);
        // The body closes with 0x06 as a block and html closes with 0x02 as inline, matching their
        // start flags.
        const std::string end = std::string("\0\x06\0\0\x02\0", 6);
        ASSERT_EQ(page.markup.substr(0, start.size()), start);
        EXPECT_EQ(Hex(page.markup.substr(start.size(), page.markup.size() - start.size() - end.size())),
                  Hex(c.expected));
    }
}

TEST(BinaryMarkup, PagesThatAreNotXmlAreReadAsHtml) {
    bool asHtml = false;
    // Uppercase tags, an unclosed P and a missing </HTML> are not well-formed XML, so the page is
    // parsed as HTML.
    DocPtr doc = ParsePage("<HTML><BODY><P>one<P>two &nbsp;<BR></BODY>", "p.htm", &asHtml);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(asHtml);
    const EncodedPage page = EncodePage(doc.get(), asHtml, "p", {}, 1 << 20);
    // The second <P> closes the first one, so "one" sits in a complete block p of 4 + 3 + 3 = 10
    // bytes.
    EXPECT_NE(page.markup.find(std::string("\0\x05\x4A\0one\0\x06\0", 10)), std::string::npos) << Hex(page.markup);
    // &nbsp; becomes U+00A0, which is C2 A0 in UTF-8, and the ordinary blank before it stays.
    EXPECT_NE(page.markup.find("two \xC2\xA0"), std::string::npos);
}

TEST(BinaryMarkup, ValuesTooLongForTheFormatAreRefusedNotTruncated) {
    const std::string longValue(0xD7FF, 'x');
    // An attribute value of 0xD7FF characters must throw MarkupError rather than be written
    // shortened.
    EXPECT_THROW(Encode("<html><body><p title=\"" + longValue + "\">a</p></body></html>"), MarkupError);
    // Markup that grows without end stops at the limit.
    bool asHtml = false;
    DocPtr doc = ParsePage("<html><body>" + std::string(1000, 'a') + "</body></html>", "x", &asHtml);
    // A body of 1000 characters can't fit a 100-byte cap, so the cap raises MarkupError too.
    EXPECT_THROW(EncodePage(doc.get(), asHtml, "x", {}, 100), MarkupError);
}

// The names of the elements whose tag offsets are listed, by their id attributes.
std::vector<std::string> NamesAt(const EncodedPage& page, const std::vector<std::uint32_t>& offsets) {
    // Each offset is mapped to an id through the page's anchors. An offset that no anchor names
    // becomes "?". If two anchors share an offset, the later one wins.
    std::vector<std::string> names;
    for (std::uint32_t offset : offsets) {
        std::string name = "?";
        for (const auto& [id, at] : page.anchors)
            if (at == offset) name = id;
        names.push_back(name);
    }
    return names;
}

// Every page has the body's break first, with html as its only ancestor. The cases list only the
// further breaks. A break lists all enclosing elements above the break point, outermost first.
TEST(BinaryMarkup, BreaksListTheBrokenElementsAncestorsAtEveryDepth) {
    const struct {
        const char* body;  // inside <html id="h"><body id="b">...</body></html>
        std::vector<std::pair<std::string, std::vector<std::string>>> breaks;  // after the body's: where, ancestors
    } cases[] = {
        {"<div id=\"d\"><p id=\"p\" style=\"page-break-after: always\">a</p><p id=\"q\">b</p></div>",
         {{"before q", {"h", "b", "d"}}}},
        {"<p id=\"p\" style=\"page-break-after: always\">a</p><p id=\"q\">b</p>", {{"before q", {"h", "b"}}}},
        {"<div id=\"d\"><blockquote id=\"k\"><p id=\"p\" style=\"page-break-before: always\">a</p></blockquote></div>",
         {{"at p", {"h", "b", "d", "k"}}}},
        {"<div id=\"d\"><blockquote id=\"k\"><p id=\"p\" style=\"page-break-after: right\">a</p></blockquote>"
         "<p id=\"q\">b</p></div>",
         {{"end of k", {"h", "b", "d", "k"}}}},
        // Written in a style sheet with descendant and child selectors.
        {"<style>div.x p { page-break-after: always } body > h2 { page-break-before: always }</style>"
         "<div id=\"d\" class=\"x\"><section id=\"s\"><p id=\"p\">a</p></section><h2 id=\"i\">c</h2></div>"
         "<h2 id=\"o\">e</h2><p id=\"q\">f</p>",
         {{"end of s", {"h", "b", "d", "s"}}, {"at o", {"h", "b"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const EncodedPage page =
            Encode(std::string("<html id=\"h\"><body id=\"b\">") + c.body + "</body></html>");
        // One extra break is expected: the body's own break, which every page carries.
        ASSERT_EQ(page.breaks.size(), c.breaks.size() + 1);
        EXPECT_EQ(NamesAt(page, page.breaks[0].ancestors), std::vector<std::string>{"h"});
        for (std::size_t i = 0; i < c.breaks.size(); ++i) {
            const PageBreak& b = page.breaks[i + 1];
            EXPECT_EQ(NamesAt(page, b.ancestors), c.breaks[i].second) << c.breaks[i].first;
            // A break at an element's start, or after its end where the next element or
            // the end of its parent begins.
            ASSERT_LT(b.offset, page.markup.size());
            // A break offset must land on a token's leading 0, never inside text or attributes.
            EXPECT_EQ(page.markup[b.offset], '\0') << c.breaks[i].first;
            const std::string& where = c.breaks[i].first;
            // Breaks named "at x" or "before x" must sit on x's start tag. In "before q", p's
            // page-break-after is moved onto the start of the next element, q.
            if (where.rfind("at ", 0) == 0 || where.rfind("before ", 0) == 0)
                EXPECT_EQ(NamesAt(page, {b.offset}), std::vector<std::string>{where.substr(where.find(' ') + 1)});
            else
                EXPECT_NE(static_cast<unsigned char>(page.markup[b.offset + 1]) & kFlagOpen, kFlagOpen) << where;
        }
    }
}

TEST(BinaryMarkup, DeepPagesAreReadWholeAndWhatCannotBeReadWholeIsRefused) {
    // Builds depth nested elements around the text, then adds " after" so it is clear that the
    // text past the deep part survives.
    auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string s = "<html><body>";
        for (int i = 0; i < depth; ++i) s += open;
        s += "deepest words";
        for (int i = 0; i < depth; ++i) s += close;
        return s + " after</body></html>";
    };
    const struct {
        const char* name;
        std::string page;
        bool html;
        const char* expected;  // in the markup; nullptr: refused
        // nested(kDeepestElement - 2) plus html and body is exactly kDeepestElement levels deep.
        // One level more must be refused.
        const char* refusal;   // part of the refusal
    } cases[] = {
        // Beyond the 256 levels the XML and HTML readers take by default.
        {"XML 248 deep", nested(kDeepestElement - 2, "<div>", "</div>"), false, "deepest words", nullptr},
        {"HTML, 248 unclosed font tags", nested(kDeepestElement - 2, "<font size=\"2\">", ""), true,
         "deepest words", nullptr},
        {"XML a level deeper", nested(kDeepestElement - 1, "<span>", "</span>"), false, nullptr,
         "more than 250 deep"},
        {"HTML, 300 unclosed font tags", nested(300, "<font size=\"2\">", ""), true, nullptr, "more than 250 deep"},
        {"XML 3,000 deep", nested(3000, "<span>", "</span>"), false, nullptr, "more than 250 deep"},
        {"NUL inside text", std::string("<html><body><p>a\0b</p><p>after</p></body></html>", 46), true, "a b",
         nullptr},
        {"NUL between elements", std::string("<html><body><p>a</p>\0<p>lost</p></body></html>", 45), true, nullptr,
         "NUL character at byte 21"},
        {"an entity of its own",
         "<!DOCTYPE html [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
         "<html><body><p title=\"&b;&b;&b;\">&b;</p></body></html>",
         false, nullptr, "declares the entity \"a\""},
        {"HTML entities under an outside document type",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"><html><body><p>a&nbsp;b &unknown; c</p></body></html>",
         false, "a\xC2\xA0" "b &unknown; c", nullptr},
    };
    // ParsePage and EncodePage both sit inside the try, so a refusal from either one is caught. A
    // case passes if it encodes and contains expected, or if it throws MarkupError whose message
    // contains refusal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            bool asHtml = false;
            const DocPtr doc = ParsePage(c.page, "page.xhtml", &asHtml);
            ASSERT_TRUE(doc);
            EXPECT_EQ(asHtml, c.html);
            const std::string markup = EncodePage(doc.get(), asHtml, "p", {}, 1 << 24).markup;
            // Reaching this point with a null expected means a page that should be refused was
            // read.
            ASSERT_TRUE(c.expected) << "read although " << c.refusal;
            EXPECT_NE(markup.find(c.expected), std::string::npos);
            // When the page has trailing text after the nested part, that text must also reach the
            // markup, which shows the deep tree wasn't cut off.
            if (c.page.find("after") != std::string::npos) {
                EXPECT_NE(markup.find("after"), std::string::npos);
            }
        } catch (const MarkupError& e) {
            ASSERT_TRUE(c.refusal) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
    }
}

TEST(BinaryMarkup, TextThatLooksLikeMarkupIsStoredAsTheTextItIs) {
    const EncodedPage page = Encode(
        "<html><body><p>&lt;b&gt;bold&lt;/b&gt; &lt;!-- hello --&gt; &amp;amp; &lt;?xml version=\"1.0\"?&gt; "
        "&amp;lt;</p><p><![CDATA[<i>&amp;</i>]]></p></body></html>");
    // Escaped references are decoded exactly once and then stored as plain text: "&lt;b&gt;"
    // becomes "<b>", and "&amp;amp;" becomes "&amp;".
    EXPECT_NE(page.markup.find("<b>bold</b> <!-- hello --> &amp; <?xml version=\"1.0\"?> &lt;"), std::string::npos)
        << Hex(page.markup);
    // CDATA content is stored as text exactly as written, so its tag and "&amp;" are not
    // interpreted.
    EXPECT_NE(page.markup.find("<i>&amp;</i>"), std::string::npos);
}

// The ancestor list runs outermost first. A descendant selector matches at any depth, while ">"
// needs the immediate parent.
TEST(CssDisplay, DescendantAndChildSelectorsFindTheirAncestors) {
    StyleRules rules;
    // The :first-child, + and [title] selectors never apply in these cases: a span under a plain p
    // stays inline.
    rules.AddStyleSheet(
        "div.d span { display: block } ul > li.x { display: inline } body > p em { page-break-after: always }\n"
        "#main .note { display: none } a b > c { display: table } div > p span { display: table-cell }\n"
        "p:first-child span, p + span, p[title] span { display: list-item }");
    const struct {
        std::vector<ElementFacts> above;  // outermost first
        ElementFacts element;
        const char* display;
        bool after;
    } cases[] = {
        {{{"div", "d", ""}}, {"span", "", ""}, "block", false},
        {{{"div", "x d", ""}, {"p", "", ""}}, {"span", "", ""}, "block", false},
        {{{"div", "e", ""}}, {"span", "", ""}, "inline", false},
        {{{"ul", "", ""}}, {"li", "x", ""}, "inline", false},
        {{{"ol", "", ""}}, {"li", "x", ""}, "list-item", false},
        {{{"ul", "", ""}, {"div", "", ""}}, {"li", "x", ""}, "list-item", false},
        {{{"body", "", ""}, {"p", "", ""}, {"b", "", ""}}, {"em", "", ""}, "inline", true},
        {{{"body", "", ""}, {"div", "", ""}, {"p", "", ""}}, {"em", "", ""}, "inline", false},
        {{{"div", "", "main"}, {"div", "", ""}}, {"span", "note", ""}, "none", false},
        {{{"a", "", ""}, {"x", "", ""}, {"b", "", ""}}, {"c", "", ""}, "table", false},
        {{{"a", "", ""}, {"b", "", ""}, {"y", "", ""}}, {"c", "", ""}, "inline", false},
        // The nearer p has no div for a parent; the farther one has.
        {{{"div", "", ""}, {"p", "", ""}, {"section", "", ""}, {"p", "", ""}}, {"span", "", ""}, "table-cell", false},
        {{{"section", "", ""}, {"p", "", ""}}, {"span", "", ""}, "inline", false},
    };
    for (const auto& c : cases) {
        std::vector<const ElementFacts*> above;
        std::string trace;
        // Gives Compute pointers into c.above, which lives as long as cases does, and builds a
        // trace of the form tag.classes.
        for (const ElementFacts& f : c.above) above.push_back(&f), trace += f.tag + "." + f.classes + " ";
        SCOPED_TRACE(trace + c.element.tag + "." + c.element.classes);
        // The third argument is the element's style attribute, empty here. The fourth argument is
        // the parent's computed style, and null means none.
        const ComputedStyle s = rules.Compute(c.element, above, "", nullptr);
        EXPECT_EQ(s.display, c.display);
        EXPECT_EQ(s.BreaksAfter(), c.after);
    }
}

// Adding a sheet that is already present moves it to the last place instead of stacking another
// copy. After 2000 more adds of a, only two sheets remain and a now wins.
TEST(CssDisplay, ASheetNamedAgainCountsOnceAtItsLastPlace) {
    const StyleSheet a("p { display: inline }"), b("p { display: table }");
    StyleRules rules;
    rules.AddStyleSheet(a);
    rules.AddStyleSheet(b);
    EXPECT_EQ(rules.Compute("p", "", "", "", nullptr).display, "table");
    for (int i = 0; i < 2000; ++i) rules.AddStyleSheet(a);
    EXPECT_EQ(rules.SheetCount(), 2u);
    EXPECT_EQ(rules.Compute("p", "", "", "", nullptr).display, "inline");
    // The same selector again in one sheet: the later declaration, the important one first.
    const StyleSheet c("p { display: block !important; white-space: pre } q { display: block } "
                       "p { display: table; white-space: normal } p { display: inline }");
    // The two p rules merge into one, so the sheet holds 2 rules, p and q.
    EXPECT_EQ(c.RuleCount(), 2u);
    StyleRules withC;
    withC.AddStyleSheet(c);
    // !important keeps block against the later table and inline. white-space has no !important, so
    // the later normal wins over pre.
    EXPECT_EQ(withC.Compute("p", "", "", "", nullptr).display, "block");
    EXPECT_EQ(withC.Compute("p", "", "", "", nullptr).whiteSpace, "normal");
}

TEST(CssDisplay, AtRulesAndBrokenSheetsAreReadToTheirEnd) {
    std::string manyAtRules;
    // 20000 empty at-rules in a row must not stop the rule that follows them from being read.
    for (int i = 0; i < 20000; ++i) manyAtRules += "@a{}";
    const struct {
        std::string sheet;
        const char* display;  // of p
    } cases[] = {
        {manyAtRules + " p { display: table }", "table"},
        {"@import url(x.css); @media print { p { display: none } } @font-face { src: x } p { display: table }",
         "table"},
        {"@charset \"utf-8\"; p { display: table }", "table"},
        {"p { display: table } @media print { p { display: none }", "table"},
        {"p { display: " + std::string(100, 'x') + " }", "block"},  // no value of display
        {"p { display: table } /* never closed", "table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet.substr(0, 60));
        StyleRules rules;
        rules.AddStyleSheet(c.sheet);
        EXPECT_EQ(rules.Compute("p", "", "", "", nullptr).display, c.display);
    }
}

TEST(CodeTables, LookupsFollowTheTagsOwnTableFirst) {
    // A tag missing from the table, such as section, gives 0.
    EXPECT_EQ(PageTagCode("a"), 0x03);
    EXPECT_EQ(PageTagCode("wbr"), 0x6B);
    EXPECT_EQ(PageTagCode("section"), 0);
    // Attributes are looked up first in the tag's own table (a and href give 0x0001) and then in
    // the table shared by every tag.
    EXPECT_EQ(PageAttributeCode(0x03, "href"), 0x0001);
    EXPECT_EQ(PageAttributeCode(0x35, "src"), 0x03EC);
    EXPECT_EQ(PageAttributeCode(0x3C, "href"), 0x03EE);
    EXPECT_EQ(PageAttributeCode(0x4A, "class"), 0x83EA);  // from the table of every tag
    EXPECT_EQ(PageAttributeCode(0x27, "align"), 0);       // 0x8000 in the table: written by name
    EXPECT_EQ(PackageTagCode("dc:Title"), 0x02);
    EXPECT_EQ(PackageAttributeCode("href"), 0x07);
    EXPECT_EQ(PackageAttributeCode("file-as"), 0x0E);
}

// The cascade runs from the defaults, to the sheets, to the style attribute, with !important
// beating the attribute. Text inside a comment and rules inside @media print are skipped.
TEST(CssDisplay, CascadeOfDefaultsSheetsAndStyleAttributes) {
    StyleRules rules;
    rules.AddStyleSheet(
        "/* a comment { display: none } */ @media print { p { display: none } }\n"
        "h1, .chapter { page-break-before: always } p.wide { display: block; page-break-after: right }\n"
        "#last { page-break-after: always !important } div p { display: inline } em { display: block }\n"
        "span { display: inline-block } .keep { white-space: pre }");
    const struct {
        const char *tag, *classes, *id, *style;
        const char* display;
        bool before, after;
    } cases[] = {
        {"p", "", "", "", "block", false, false},
        {"h1", "", "", "", "block", true, false},
        {"div", "chapter other", "", "", "block", true, false},
        {"p", "wide", "", "", "block", false, true},
        {"p", "", "last", "page-break-after: avoid", "block", false, true},
        {"em", "", "", "", "block", false, false},
        {"em", "", "", "display: inline", "inline", false, false},
        {"span", "", "", "", "inline-block", false, false},
        {"td", "", "", "", "table-cell", false, false},
        {"body", "", "", "", "block", true, false},
        {"title", "", "", "", "none", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + "." + c.classes + "#" + c.id);
        const ComputedStyle s = rules.Compute(c.tag, c.classes, c.id, c.style, nullptr);
        EXPECT_EQ(s.display, c.display);
        EXPECT_EQ(s.BreaksBefore(), c.before);
        EXPECT_EQ(s.BreaksAfter(), c.after);
    }
    EXPECT_FALSE(rules.Compute("span", "", "", "", nullptr).IsBlock());
    EXPECT_TRUE(rules.Compute("div", "", "", "", nullptr).IsBlock());
    // white-space is inherited.
    const ComputedStyle keep = rules.Compute("div", "keep", "", "", nullptr);
    // The parent's computed style is passed in, and white-space: pre is inherited from it.
    EXPECT_TRUE(rules.Compute("span", "", "", "", &keep).KeepsBlanks());
    // A sheet that never closes is read as far as it goes.
    StyleRules broken;
    // The unclosed h2 rule is cut off, and the complete p rule before it still applies.
    broken.AddStyleSheet("p { display: inline } h2 { display: inline");
    EXPECT_EQ(broken.Compute("p", "", "", "", nullptr).display, "inline");
}

// Ids are lower-cased, and each run of other characters becomes one "_" ("Z\xC3\xBCrich" gives
// "z_rich"). An id starting with a digit gets an "i" prefix, and ids are cut to 20 characters. A
// repeated id gets "_2".
TEST(LitWriter, InternalIdsAreShortLowerCaseAsciiAndDistinct) {
    InternalIds ids;
    const struct {
        const char *packageId, *expected;
    } cases[] = {{"Cover Image Desktop", "cover_image_desktop"}, {"style.css", "style_css"},
                 {"Z\xC3\xBCrich Kapitel", "z_rich_kapitel"},  {"document_1", "document_1"},
                 {"Document 1", "document_1_2"},             {"123", "i123"},
                 {"\xC3\xBC", "i"},                          {"a very long identifier of a chapter", "a_very_long_identifi"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ids.Next(c.packageId), c.expected);
    }
    // Many ids on one stem, some of whose numbered forms were given out already.
    InternalIds many;
    // This takes "chapter_3" first, so the third "Chapter" must skip it and become "chapter_4".
    EXPECT_EQ(many.Next("chapter_3"), "chapter_3");
    std::set<std::string> given;
    for (int i = 0; i < 20000; ++i) {
        const std::string id = many.Next("Chapter");
        // insert returns false on a duplicate, so every one of the 20000 ids must be new.
        EXPECT_TRUE(given.insert(id).second) << id;
        if (i < 3) {
            EXPECT_EQ(id, (std::vector<std::string>{"chapter", "chapter_2", "chapter_4"}[i]));
        }
    }
    // "chapter 3" normalizes to "chapter_3", which is already taken, so it gets "_2".
    EXPECT_EQ(many.Next("chapter 3"), "chapter_3_2");
}

}  // namespace
}  // namespace quillory::kestrune::lit
