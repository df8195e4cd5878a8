/*
 * Tests for building a table of contents. BuildTocEntries fills a PublicationRecord's parallel
 * lists (spine, targets, ticks, titles, descriptions), each keyed by target as "target=value". The
 * record is then edited, numbered by NumberTocTitles, checked by ValidateTocTitles and written out
 * by WriteTocPage as toc.xhtml. Most tests build the record directly with the Entries helper, so
 * they never touch the disk. The others write source documents into a temporary folder and check
 * the lists that come back, or read the written page.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include "book/PublicationRecord.h"
#include "frontmatter/TableOfContents.h"
#include "package/TestSupport.h"
#include "support/TempDir.h"
#include "text/Encodings.h"
#include "text/StringList.h"

using namespace quillory;
using quillory::test::TempDir;
using quillory::test::Has;
using quillory::test::Lines;

namespace {

// Entries target=title, all ticked unless listed in unticked.
PublicationRecord Entries(const std::vector<std::pair<std::string, std::string>>& entries,
                         const std::vector<std::string>& unticked = {}) {
    // Every target is added to all four lists, so each list holds entries in the same order, as
    // BuildTocEntries leaves them.
    PublicationRecord info;
    for (const auto& [target, title] : entries) {
        info.TocTargets.Add(target);
        bool ticked = true;
        // A target stays ticked only if no name in unticked equals it exactly. The comparison is
        // case-sensitive.
        for (const std::string& u : unticked) ticked = ticked && u != target;
        info.TocIncluded.Add(target + (ticked ? "=True" : "=False"));
        info.TocTitles.Add(target + "=" + title);
        // Descriptions always start empty; tests that need one set it afterwards with SetValue.
        info.TocDescriptions.Add(target + "=");
    }
    return info;
}

// The eleven lines every toc.xhtml begins with. With no ticked entry the page is these plus
// "</span>", "</body>" and "</html>": fourteen lines in all.
const char* const kFixedHead[] = {
    "<!DOCTYPE html SYSTEM \"oeb101.dtd\">",
    "<html>",
    "<head>",
    "<title>Table of Contents</title>",
    "</head>",
    "<body>",
    "<a name=\"Table of Contents\" />",
    "<div style=\"text-align:center;\"><span style=\"font-size:large;",
    "font-family:sans-serif;\">Contents</span></div>",
    "<span style=\"font-size:medium;font-family:sans-serif;\"><br />",
    "<br />",
};

}  // namespace

// The return value tells whether entries were built: true on the first pass, false once the record
// already has a spine.
TEST(BuildTocEntries, DocumentsFollowedByTheirAnchorsWithDefaultTitles) {
    TempDir src;
    src.write("a.htm", "<a name=\"one\">1</a> <a name=\"two\">2</a>");
    src.write("b.txt", "<a name=\"never\">text documents give no anchors</a>");
    src.write("report.final.htm", "");
    PublicationRecord info;
    // "TOC.XHTML" is left out of the spine and the targets. gone.html, which does not exist in
    // src, is still listed with its default title, and b.txt gives no anchors even though it
    // contains an anchor tag.
    ASSERT_TRUE(BuildTocEntries(info, StringList{"a.htm", "TOC.XHTML", "b.txt", "report.final.htm", "gone.html"}, src.path()));
    EXPECT_EQ(info.SpineDocuments, (StringList{"a.htm", "b.txt", "report.final.htm", "gone.html"}));
    // Each document is followed by its anchors in page order, each written as "document#name".
    EXPECT_EQ(info.TocTargets, (StringList{"a.htm", "a.htm#one", "a.htm#two", "b.txt", "report.final.htm", "gone.html"}));
    EXPECT_EQ(info.TocIncluded, (StringList{"a.htm=True", "a.htm#one=True", "a.htm#two=True", "b.txt=True",
                                            "report.final.htm=True", "gone.html=True"}));
    EXPECT_EQ(info.TocTitles, (StringList{"a.htm=a", "a.htm#one=one", "a.htm#two=two", "b.txt=b",
                                          "report.final.htm=report.final", "gone.html=gone"}));
    EXPECT_EQ(info.TocDescriptions,
              (StringList{"a.htm=", "a.htm#one=", "a.htm#two=", "b.txt=", "report.final.htm=", "gone.html="}));

    // With a spine already there (coming back from a later page) nothing changes.
    info.TocIncluded.SetValue("a.htm#one", "False");
    PublicationRecord before = info;
    EXPECT_FALSE(BuildTocEntries(info, StringList{"other.htm"}, src.path()));
    EXPECT_EQ(info.TocIncluded, before.TocIncluded);
    EXPECT_EQ(info.TocTargets, before.TocTargets);
}

// A default title drops only the last extension ("report.final.htm" gives "report.final"). An
// anchor's default is everything after the first '#', so "ch.htm#a#b" gives "a#b". A name with no
// dot is kept whole.
TEST(BuildTocEntries, DefaultAndShownTitles) {
    const std::pair<std::string, std::string> defaults[] = {{"a.htm", "a"},
                                                            {"report.final.htm", "report.final"},
                                                            {"Apache-2.0.txt", "Apache-2.0"},
                                                            {"ch.htm#Part 2", "Part 2"},
                                                            {"ch.htm#a#b", "a#b"},
                                                            {"README", "README"}};
    for (const auto& [target, title] : defaults) EXPECT_EQ(DefaultTocTitle(target), title) << target;
    PublicationRecord info = Entries({{"a.htm", "Arrival"}, {"b.c.htm#x", ""}});
    // The lookup ignores letter case. An empty title falls back to the document's name without its
    // extension, even for an anchor: "b.c.htm#x" shows "b.c", not "x".
    EXPECT_EQ(ShownTocTitle(info, "A.HTM"), "Arrival");
    EXPECT_EQ(ShownTocTitle(info, "b.c.htm#x"), "b.c");
}

// A document's entry takes its title, else its first heading, else its whole name
// without the last extension; an anchor's the words of the heading it marks, else its
// name.
TEST(BuildTocEntries, TitlesFromTheDocumentsOwnWords) {
    TempDir src;
    // The title's newlines and runs of spaces collapse to single spaces. The install anchor finds
    // its heading through nested divs, and the heading keeps its escapes. The note anchor has
    // words but no heading of its own, so it takes its name; the later h3 is not used.
    src.write("intro.html", "<html><head><title>\n  Getting\n started </title></head><body>"
                            "<h1><a name=\"top\"></a>Getting started</h1><p>Words.</p>"
                            "<div><a name=\"install\"></a><div class=\"t\"><h2>1. Installing &lt;it&gt;</h2></div></div>"
                            "<a name=\"note\">a note</a><h3>Not its heading</h3>"
                            "<a name=\"wrap\"><h2>Wrapped</h2></a></body></html>");
    // With no title, the first heading in page order wins (the h2 before the h1). The UTF-8 "é"
    // comes back as the single byte \xE9 in the titles list.
    src.write("dist.news.html", "<body><p>x</p><h2>Release \xC3\xA9t\xC3\xA9 notes</h2><h1>later</h1></body>");
    src.write("plain.html", "<body><p>no heading</p></body>");
    src.write("Apache-2.0.txt", "Apache License");
    PublicationRecord info;
    ASSERT_TRUE(BuildTocEntries(info, StringList{"intro.html", "dist.news.html", "plain.html", "Apache-2.0.txt"}, src.path()));
    EXPECT_EQ(info.TocTitles, (StringList{"intro.html=Getting started", "intro.html#top=Getting started",
                                          "intro.html#install=1. Installing &lt;it&gt;", "intro.html#note=note",
                                          "intro.html#wrap=Wrapped", "dist.news.html=Release \xE9t\xE9 notes",
                                          "plain.html=plain", "Apache-2.0.txt=Apache-2.0"}));
    // The anchor at the top repeats its page's title and starts unticked.
    EXPECT_EQ(info.TocIncluded, (StringList{"intro.html=True", "intro.html#top=False", "intro.html#install=True",
                                            "intro.html#note=True", "intro.html#wrap=True", "dist.news.html=True",
                                            "plain.html=True", "Apache-2.0.txt=True"}));
    // The top anchor repeats "Getting started", but because it starts unticked no duplicate is
    // reported.
    EXPECT_FALSE(ValidateTocTitles(info).Duplicates);
}

// Two documents whose names differ only in letter case are two entries, each with the
// title, tick and number of its own document, and the contents page links each.
TEST(BuildTocEntries, CaseTwinsAreTwoEntries) {
    TempDir src;
    src.write("tide.htm", "<html><head><title>Low Tide</title></head><body><p>Sand.</p></body></html>");
    src.write("Tide.htm", "<html><head><title>High Tide</title></head><body><p>Water.</p></body></html>");
    PublicationRecord info;
    ASSERT_TRUE(BuildTocEntries(info, StringList{"tide.htm", "Tide.htm"}, src.path()));
    EXPECT_EQ(info.TocTitles, (StringList{"tide.htm=Low Tide", "Tide.htm=High Tide"}));
    EXPECT_EQ(info.TocIncluded, (StringList{"tide.htm=True", "Tide.htm=True"}));
    EXPECT_EQ(info.TocDescriptions, (StringList{"tide.htm=", "Tide.htm="}));
    // SetValue changes only the "Tide.htm" entry, so the two case twins keep separate
    // descriptions.
    info.TocDescriptions.SetValue("Tide.htm", "The flood");
    EXPECT_EQ(info.TocDescriptions, (StringList{"tide.htm=", "Tide.htm=The flood"}));
    // The running number counts both twins in list order: 1 for tide.htm and 2 for Tide.htm.
    NumberTocTitles(info, "Part #:");
    EXPECT_EQ(info.TocTitles, (StringList{"tide.htm=Part 1: Low Tide", "Tide.htm=Part 2: High Tide"}));
    // WriteTocPage writes toc.xhtml into the folder it is given.
    WriteTocPage(info, src.path());
    const std::string page = TempDir::read(src.path() + "toc.xhtml");
    for (const char* part : {"href=\"tide.htm\"", "Part 1: Low Tide", "href=\"Tide.htm\"", "Part 2: High Tide", "The flood"})
        EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;
}

TEST(ValidateTocTitles, ReportsNeighbouringEqualTitlesIgnoringCase) {
    struct Case {
        PublicationRecord info;
        // An empty report means the check must find no duplicates and give an empty warning.
        std::string report;  // empty: no duplicates
    };
    // The warning's lines end in CR LF, as do the report lines that follow this head.
    const std::string head = "All Table of Contents titles must be unique. Titles\r\nfor the following entries are identical "
                             "and must be changed:\r\n\r\n";
    // Titles are compared whole: "x=1" is kept intact after the key's '=' and matches only another
    // "x=1". Only ASCII letters fold, so "\xC9t\xE9" and "\xE9t\xE9" differ. Equal titles are
    // reported as pairs of neighbours in target order: b, m and z give "b and m" then "m and z".
    const Case cases[] = {
        {Entries({{"a.htm", "Intro"}, {"b.htm", "INTRO"}}), "\"a.htm\" and \"b.htm\"\r\n"},
        {Entries({{"a.htm", "Intro"}, {"b.htm", "Intro "}}), ""},  // not trimmed
        {Entries({{"a.htm", "Intro"}}), ""},
        // Three equal titles give two lines; lines sorted.
        {Entries({{"z.htm", "Same"}, {"c.htm", "x"}, {"m.htm", "same"}, {"b.htm", "SAME"}}),
         "\"b.htm\" and \"m.htm\"\r\n\"m.htm\" and \"z.htm\"\r\n"},
        // Unticked entries are not in the table of contents: their titles may repeat.
        {Entries({{"z.htm", "Same"}, {"c.htm", "x"}, {"m.htm", "same"}, {"b.htm", "SAME"}}, {"m.htm"}),
         "\"b.htm\" and \"z.htm\"\r\n"},
        {Entries({{"a.htm", "Intro"}, {"a.htm#intro", "Intro"}}, {"a.htm#intro"}), ""},
        {Entries({{"a.htm", "x=1"}, {"b.htm", "x=2"}, {"c.htm", "x=1"}}), "\"a.htm\" and \"c.htm\"\r\n"},
        {Entries({{"a.htm", "\xC9t\xE9"}, {"b.htm", "\xE9t\xE9"}}), ""},  // only A to Z fold
    };
    // Duplicates and Warning must agree; a warning is the fixed head followed by the pair lines.
    for (const Case& c : cases) {
        const TocTitleCheck check = ValidateTocTitles(c.info);
        EXPECT_EQ(check.Duplicates, !c.report.empty()) << c.report;
        EXPECT_EQ(check.Warning, c.report.empty() ? "" : head + c.report);
    }
}

TEST(NumberTocTitles, HeadingAndRunningNumberOnTickedTitledEntries) {
    struct Case {
        std::string heading;
        PublicationRecord info;
        StringList titles;
    };
    // Every '#' in the heading takes the same running number, so "Part #, Chapter #" gives "Part
    // 1, Chapter 1". Unticked and untitled entries are skipped and do not advance the count: in
    // the second case c gets 2. A heading without '#' is prefixed as it is, and an empty heading
    // changes nothing. The heading is HTML-escaped ("<b> & #" becomes "&lt;b&gt; &amp; 1") while
    // the title is left as written.
    const Case cases[] = {
        {"Chapter #:", Entries({{"a.htm", "Arrival"}, {"b.htm", "Departure"}}),
         {"a.htm=Chapter 1: Arrival", "b.htm=Chapter 2: Departure"}},
        {"#.", Entries({{"a", "A"}, {"b", "B"}, {"c", "C"}}, {"b"}), {"a=1. A", "b=B", "c=2. C"}},
        {"Part #, Chapter #", Entries({{"a", "A"}, {"b", ""}, {"c", "C"}, {"d", "Title"}}),
         {"a=Part 1, Chapter 1 A", "b=", "c=Part 2, Chapter 2 C", "d=Part 3, Chapter 3 Title"}},
        {"<b> & #", Entries({{"a", "Tom & Jerry"}}), {"a=&lt;b&gt; &amp; 1 Tom & Jerry"}},
        {"Prologue", Entries({{"a", "A"}, {"b", "B"}}), {"a=Prologue A", "b=Prologue B"}},
        {"", Entries({{"a", "A"}}), {"a=A"}},
    };
    // Each case is taken by value because NumberTocTitles changes the record it is given.
    for (Case c : cases) {
        NumberTocTitles(c.info, c.heading);
        EXPECT_EQ(c.info.TocTitles, c.titles) << c.heading;
    }
}

TEST(WriteTocPage, TickedEntriesWithTitleOrDescription) {
    TempDir work;
    // c.xhtml is unticked and must not appear. b.txt.xhtml has neither title nor description, so
    // it gives no line. The last target holds a quote and an ampersand to test href escaping.
    PublicationRecord info = Entries({{"a.htm.xhtml", "Chapter 1: Arrival"},
                                     {"a.htm.xhtml#part2", ""},
                                     {"b.txt.xhtml", ""},
                                     {"c.xhtml", "Hidden"},
                                     {"d\"q\".xhtml#R&D", "Tom & Jerry <i>now</i> &#8217;"}},
                                    {"c.xhtml"});
    info.TocDescriptions.SetValue("a.htm.xhtml", "Where it begins & more");
    // An entry with a description but no title gives only the small description line, with no
    // link.
    info.TocDescriptions.SetValue("a.htm.xhtml#part2", "Q & A, <short>");  // no tag: the words stay
    WriteTocPage(info, work.path());
    const std::string bytes = TempDir::read(work.path() + "toc.xhtml");
    // The page starts with the UTF-8 byte order mark; the byte comparison below skips these three
    // bytes.
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    StringList expected;
    for (const char* l : kFixedHead) expected.Add(l);
    // A title keeps tags and character references but escapes a bare '&'. A description escapes
    // '<', '>' and '&'. An href escapes '"' as &quot; and '&' as &amp;. Every entry ends with a
    // lone "<br />" line.
    for (const char* l :
         {"<a href=\"a.htm.xhtml\"><span style=\"font-size:medium;font-family:sans-serif;\">Chapter 1: Arrival</span></a><br />",
          "<span style=\"font-size:small;font-family:sans-serif;\">Where it begins &amp; more</span><br />", "<br />",
          "<span style=\"font-size:small;font-family:sans-serif;\">Q &amp; A, &lt;short&gt;</span><br />", "<br />",
          "<a href=\"d&quot;q&quot;.xhtml#R&amp;D\"><span style=\"font-size:medium;font-family:sans-serif;\">Tom &amp; "
          "Jerry <i>now</i> &#8217;</span></a><br />",
          "<br />", "</span>", "</body>", "</html>"})
        expected.Add(l);
    EXPECT_EQ(bytes.substr(3), expected.Text());
    // The page is parsed without network access and with messages silenced; xmlReadMemory returns
    // null only when the bytes are not well-formed XML.
    xmlDocPtr doc = xmlReadMemory(bytes.data() + 3, static_cast<int>(bytes.size() - 3), "toc.xhtml", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(doc, nullptr) << "toc.xhtml is well-formed";
    xmlFreeDoc(doc);
}

TEST(WriteTocPage, NoTickedEntryGivesTheFourteenFixedLines) {
    TempDir work;
    WriteTocPage(Entries({{"a.xhtml", "A"}}, {"a.xhtml"}), work.path());
    // The BOM is skipped and the text converted from UTF-8 before splitting into lines.
    const StringList lines = Lines(Utf8ToAnsi(TempDir::read(work.path() + "toc.xhtml").substr(3)));
    ASSERT_EQ(lines.Count(), 14u);
    for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(lines[i], kFixedHead[i]);
    EXPECT_EQ(lines[11], "</span>");
    EXPECT_EQ(lines[13], "</html>");
}
