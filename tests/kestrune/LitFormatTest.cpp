// Small books that each lean on one rule of the format, compiled by Kestrune and read by
// the strict reader (written from the format's fact sheet alone): page breaks at several
// depths, style rules with descendant and child selectors, non-linear pages, text that
// looks like markup, and the chapter tour made of the table of contents. calibre reads
// them back as well.
#include <gtest/gtest.h>

#include "KestruneTestSupport.h"

namespace quillory::test {
namespace {

const std::vector<std::string> kCalibreEnvironment = {"QT_QPA_PLATFORM=offscreen"};

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct Page {
    std::string file, id, text;
    bool linear = true;
};

// A package of the pages (in this order in the spine) and one style sheet.
std::string WritePackage(const std::string& folder, const std::vector<Page>& pages, const std::string& css) {
    fs::create_directories(folder);
    std::string manifest = "<item id=\"css\" href=\"book.css\" media-type=\"text/css\"/>", spine;
    for (const Page& p : pages) {
        WriteText(folder + p.file, p.text);
        manifest += "<item id=\"" + p.id + "\" href=\"" + p.file + "\" media-type=\"text/x-oeb1-document\"/>";
        spine += "<itemref idref=\"" + p.id + "\"" + (p.linear ? "" : " linear=\"no\"") + "/>";
    }
    WriteText(folder + "book.css", css);
    WriteText(folder + "book.opf",
              "<?xml version=\"1.0\"?><package unique-identifier=\"id\"><metadata><dc-metadata "
              "xmlns:dc=\"http://purl.org/dc/elements/1.0/\"><dc:Title>Rules</dc:Title><dc:Identifier id=\"id\">"
              "rules-1</dc:Identifier></dc-metadata></metadata><manifest>" +
                  manifest + "</manifest><spine>" + spine + "</spine></package>");
    return folder + "book.opf";
}

std::string Xhtml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>t</title><link rel=\"stylesheet\" type=\"text/css\" href=\"book.css\"/></head><body>" +
           body + "</body></html>";
}

// Compiles with the native writer; the strict reader finds nothing in the book and
// dumps it into folder + "dump/".
std::string CompileAndCheck(const CompilerCopy& compiler, const std::string& package) {
    const auto run = compiler.Run({package});
    EXPECT_EQ(run.exitCode, 0) << compiler.Log();
    const std::string lit = package.substr(0, package.size() - 4) + ".lit";
    const std::string dump = package.substr(0, package.rfind('/') + 1) + "dump/";
    const auto findings = StrictReaderFindings(lit, /*coverless=*/true, dump);
    EXPECT_TRUE(findings.empty()) << JoinedLines(findings);
    return lit;
}

std::string CalibreText(const std::string& lit) {
    const std::string txt = lit.substr(0, lit.size() - 4) + ".txt";
    const auto run = kestrune::RunProcess("/usr/bin/env", {"ebook-convert", lit, txt}, kCalibreEnvironment, 600);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return TempDir::read(txt);
}

TEST(LitFormat, PageBreaksAndBlocksFromSelectorsOfEveryKindFollowTheRules) {
    CompilerCopy compiler;
    TempDir work;
    const std::string css =
        "h1 { page-break-before: always }\n"
        "div.part p.end { page-break-after: always }\n"
        "blockquote > h2 { page-break-before: right }\n"
        "blockquote span.aside { display: block }\n"
        "ul > li.run { display: inline }\n"
        "body > div > p.last { page-break-after: left }\n";
    const std::string package = WritePackage(
        work.path(),
        {{"one.xhtml", "one",
          Xhtml("<h1>One</h1><div class=\"part\"><p>a</p><p class=\"end\">b</p><p>c</p>"
                "<div><blockquote><p class=\"end\">d <span class=\"aside\">e</span> f</p></blockquote></div></div>"
                "<blockquote><h2>g</h2><div><h2>not a break</h2></div></blockquote>"
                "<ul><li class=\"run\">h</li><li>i</li></ul><ol><li class=\"run\">j</li></ol>"
                "<div><p class=\"last\">k</p></div><p>l</p>")},
         {"two.xhtml", "two",
          Xhtml("<div><div><div><p style=\"page-break-after: always\">deep</p><p>after</p></div></div></div>"
                "<table><tr><td><p style=\"page-break-before: always\">cell</p></td></tr></table>")}},
        css);
    const std::string lit = CompileAndCheck(compiler, package);
    const std::string text = CalibreText(lit);
    for (const char* words : {"One", "not a break", "deep", "after", "cell"})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
}

TEST(LitFormat, NonLinearPagesStayOutOfTheReadingOrderAndInTheBook) {
    CompilerCopy compiler;
    TempDir work;
    const std::string package =
        WritePackage(work.path(),
                     {{"notes.xhtml", "notes", Xhtml("<p>Notes at the back.</p>"), false},
                      {"main.xhtml", "main", Xhtml("<p>The main text, <a href=\"notes.xhtml\">see the notes</a>.</p>")}},
                     "");
    const std::string lit = CompileAndCheck(compiler, package);
    const std::string meta = TempDir::read(work.path() + "dump/meta.xml");
    EXPECT_NE(meta.find("<spine><itemref idref=\"main\"/></spine>"), std::string::npos) << meta;
    const std::string text = CalibreText(lit);
    EXPECT_NE(text.find("The main text"), std::string::npos) << text;
    EXPECT_NE(text.find("Notes at the back."), std::string::npos) << text;
}

TEST(LitFormat, TextThatLooksLikeMarkupIsKeptAsText) {
    CompilerCopy compiler;
    TempDir work;
    // As the page's readers see it, and as the strict reader writes it out again.
    const std::string shown = "&lt;b&gt;not bold&lt;/b&gt; &lt;!-- Created automatically. DO NOT EDIT! --&gt; "
                              "&amp;amp; &amp;lt; &lt;?xml version=\"1.0\"?&gt; a &amp; b";
    const std::string package = WritePackage(
        work.path(),
        {{"plain.xhtml", "plain", Xhtml("<p>" + shown + "</p><pre>" + shown + "</pre>")},
         {"old.htm", "old", "<HTML><BODY><P>" + shown + "<P>the end</BODY></HTML>"}},
        "");
    CompileAndCheck(compiler, package);
    for (const char* page : {"plain.html", "old.html"}) {
        const std::string dumped = TempDir::read(work.path() + "dump/" + page);
        EXPECT_NE(dumped.find(shown), std::string::npos) << page << "\n" << dumped;
    }
}

TEST(LitFormat, TheChapterTourIsTheTableOfContents) {
    CompilerCopy compiler;
    TempDir work;
    CopyFixture(TinyFixture(), work.path());
    const auto run = compiler.Run({work.path() + "Tiny Book.opf"});
    ASSERT_EQ(run.exitCode, 0) << compiler.Log();
    const std::string lit = work.path() + "Tiny Book.lit";
    const auto findings = StrictReaderFindings(lit, false, work.path() + "dump/");
    EXPECT_TRUE(findings.empty()) << JoinedLines(findings);
    const std::string meta = TempDir::read(work.path() + "dump/meta.xml");
    EXPECT_NE(meta.find("<meta name=\"ms-chaptertour\" content=\"chaptertour\"/>"), std::string::npos) << meta;
    EXPECT_NE(meta.find("<tours><tour id=\"chaptertour\" title=\"Chapter Tour\">"
                        "<site title=\"Chapter 1: Beginning\" href=\"document_1.xhtml\"/>"
                        "<site title=\"Chapter 2: Middle\" href=\"b.xhtml#part2\"/></tour></tours>"),
              std::string::npos)
        << meta;
    // calibre takes the tour for the book's table of contents.
    const auto epub = kestrune::RunProcess("/usr/bin/env", {"ebook-convert", lit, work.path() + "back.epub"},
                                           kCalibreEnvironment, 600);
    ASSERT_EQ(epub.exitCode, 0) << epub.output;
    const auto ncx = kestrune::RunProcess("/usr/bin/unzip", {"-p", work.path() + "back.epub", "toc.ncx"}, {}, 60);
    const std::size_t first = ncx.output.find("<text>Chapter 1: Beginning</text>");
    EXPECT_NE(first, std::string::npos) << ncx.output;
    EXPECT_NE(ncx.output.find("<text>Chapter 2: Middle</text>", first), std::string::npos) << ncx.output;

    // Without a table of contents there is no tour, and nothing names one.
    TempDir bare;
    const std::string package = WritePackage(bare.path(), {{"p.xhtml", "p", Xhtml("<p>x</p>")}}, "");
    CompileAndCheck(compiler, package);
    EXPECT_EQ(TempDir::read(bare.path() + "dump/meta.xml").find("chaptertour"), std::string::npos);
}

}  // namespace
}  // namespace quillory::test
