// The compiler on packages that push its limits, through the program itself: deep pages
// keep every word or fail naming the page, a NUL never cuts a page short, one file named
// twice, one style sheet linked thousands of times, style sheets of nothing but
// at-rules, and file names as long as the file system allows. Runs that could run away
// are held to an address space and a processor time far above what they need.
#include <gtest/gtest.h>

#include "KestruneTestSupport.h"

namespace quillory::test {
namespace {

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A package (named name) of the pages given as file name and text, in spine order,
// with the style sheets given as file name and text.
std::string WritePackage(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& pages,
                         const std::vector<std::pair<std::string, std::string>>& sheets = {},
                         const std::string& name = "book.opf", const std::string& extraItems = {}) {
    fs::create_directories(folder);
    std::string manifest = extraItems, spine;
    int n = 0;
    for (const auto& [file, text] : sheets) {
        WriteText(folder + file, text);
        manifest += "<item id=\"s" + std::to_string(++n) + "\" href=\"" + file + "\" media-type=\"text/css\"/>";
    }
    for (const auto& [file, text] : pages) {
        WriteText(folder + file, text);
        const std::string id = "p" + std::to_string(++n);
        manifest += "<item id=\"" + id + "\" href=\"" + file + "\" media-type=\"text/x-oeb1-document\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
    }
    WriteText(folder + name,
              "<?xml version=\"1.0\"?><package unique-identifier=\"id\"><metadata><dc-metadata "
              "xmlns:dc=\"http://purl.org/dc/elements/1.0/\"><dc:Title>Limits</dc:Title><dc:Identifier id=\"id\">"
              "limits-1</dc:Identifier></dc-metadata></metadata><manifest>" +
                  manifest + "</manifest><spine>" + spine + "</spine></package>");
    return folder + name;
}

std::string Nested(int depth, const std::string& open, const std::string& close) {
    std::string s = "<html><body><p>first words</p>";
    for (int i = 0; i < depth; ++i) s += open + "w" + std::to_string(i) + " ";
    s += "deepest words";
    for (int i = 0; i < depth; ++i) s += close;
    return s + "<p>last words</p></body></html>";
}

TEST(Limits, DeepPagesKeepEveryWordOrFailNamingThePage) {
    const struct {
        const char* name;
        std::string page;
        const char* error;  // the start of the log's error after the page's name; nullptr: a book
    } cases[] = {
        {"XML 250 deep", Nested(248, "<div>", "</div>"), nullptr},
        {"HTML with 247 unclosed font tags", Nested(247, "<font size=\"2\">", ""), nullptr},
        {"XML 251 deep", Nested(249, "<span>", "</span>"),
         ": The book could not be encoded: The page nests its elements more than 250 deep."},
        {"HTML with 300 unclosed font tags", Nested(300, "<font size=\"2\">", ""),
         ": The book could not be encoded: The page nests its elements more than 250 deep."},
        {"HTML 100,000 deep", Nested(100000, "<font>", ""),
         ": The book could not be encoded: The page nests its elements more than 250 deep."},
        {"a NUL between paragraphs", std::string("<html><body><p>first words</p>\0<p>last words</p></body></html>", 62),
         ": The document cannot be read whole: The page holds a NUL character at byte 31"},
    };
    CompilerCopy compiler;
    TempDir work;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = work.path() + c.name + "/";
        const std::string opf = WritePackage(folder, {{"deep.xhtml", c.page}});
        const auto run = RunBounded(compiler, work, opf, 1024, 120);
        const std::string log = compiler.Log();
        if (c.error) {
            EXPECT_NE(run.exitCode, 0) << log;
            const auto errors = EntriesStartingWith(log, "ERROR: ");
            ASSERT_EQ(errors.size(), 1u) << log;
            EXPECT_EQ(errors[0].rfind(std::string("ERROR: deep.xhtml") + c.error, 0), 0u) << errors[0];
            EXPECT_FALSE(fs::exists(folder + "book.lit"));
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << log;
        const auto findings = StrictReaderFindings(folder + "book.lit", /*coverless=*/true, folder + "dump/");
        EXPECT_TRUE(findings.empty()) << JoinedLines(findings);
        const std::string page = TempDir::read(folder + "dump/p1.html");
        for (const std::string words : {"first words", "w0 ", "w246 ", "deepest words", "last words"})
            EXPECT_NE(page.find(words), std::string::npos) << words;
        // calibre takes in the whole page too.
        const auto back = kestrune::RunProcess("/usr/bin/env", {"ebook-convert", folder + "book.lit", folder + "b.txt"},
                                               {"QT_QPA_PLATFORM=offscreen"}, 600);
        ASSERT_EQ(back.exitCode, 0) << back.output;
        const std::string text = TempDir::read(folder + "b.txt");
        for (const std::string words : {"w246 ", "deepest words", "last words"})
            EXPECT_NE(text.find(words), std::string::npos) << words;
    }
}

TEST(Limits, OneFileNamedByTwoItemsIsStoredOnce) {
    CompilerCopy compiler;
    TempDir work;
    const std::string opf =
        WritePackage(work.path(), {{"a.xhtml", "<html><body><p>Alpha words.</p></body></html>"},
                                   {"b.xhtml", "<html><body><p>Beta words.</p><img src=\"dot.gif\"/></body></html>"}},
                     {}, "book.opf",
                     "<item id=\"again\" href=\"a.xhtml\" media-type=\"text/x-oeb1-document\"/>"
                     "<item id=\"dot\" href=\"dot.gif\" media-type=\"image/gif\"/>"
                     "<item id=\"dot again\" href=\"dot.gif\" media-type=\"image/gif\"/>");
    WriteText(work.path() + "dot.gif",
              std::string("GIF89a\x01\0\x01\0\x80\0\0\xFF\xFF\xFF\0\0\0!\xF9\x04\x01\0\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02"
                          "\x02\x44\x01\0;",
                          43));
    const auto run = compiler.Run({opf});
    ASSERT_EQ(run.exitCode, 0) << compiler.Log();
    const auto findings = StrictReaderFindings(work.path() + "book.lit", true, work.path() + "dump/");
    EXPECT_TRUE(findings.empty()) << JoinedLines(findings);
    const std::string manifest = TempDir::read(work.path() + "dump/manifest.json");
    for (const char* name : {"\"a.xhtml\"", "\"b.xhtml\"", "\"dot.gif\""}) {
        const std::size_t first = manifest.find(name);
        EXPECT_NE(first, std::string::npos) << name << manifest;
        EXPECT_EQ(manifest.find(name, first + 1), std::string::npos) << name << manifest;
    }
    // calibre opens the book and reads both pages.
    const auto back = kestrune::RunProcess("/usr/bin/env", {"ebook-convert", work.path() + "book.lit", work.path() + "b.txt"},
                                           {"QT_QPA_PLATFORM=offscreen"}, 600);
    ASSERT_EQ(back.exitCode, 0) << back.output;
    const std::string text = TempDir::read(work.path() + "b.txt");
    EXPECT_NE(text.find("Alpha words."), std::string::npos) << text;
    EXPECT_NE(text.find("Beta words."), std::string::npos) << text;

    // A file named as two kinds of file cannot be stored as both.
    TempDir mixed;
    const std::string refused =
        WritePackage(mixed.path(), {{"a.xhtml", "<html><body><p>Alpha</p></body></html>"}}, {{"a.css", "p {}"}},
                     "book.opf", "<item id=\"page as sheet\" href=\"a.css\" media-type=\"text/x-oeb1-document\"/>");
    compiler.Run({refused});
    const auto errors = EntriesStartingWith(compiler.Log(), "ERROR: ");
    ASSERT_EQ(errors.size(), 1u) << compiler.Log();
    EXPECT_EQ(errors[0].rfind("ERROR: a.css: The book could not be encoded: The manifest names this file twice, as "
                              "\"page as sheet\" (text/x-oeb1-document) and as \"s1\" (text/css)",
                              0),
              0u)
        << errors[0];
}

// A page linking the sheet rules.css `links` times (and at.css once) above 500
// paragraphs the sheet's rules reach through descendant selectors.
std::string ManyLinksPage(int links) {
    std::string head;
    for (int i = 0; i < links; ++i) head += "<link rel=\"stylesheet\" type=\"text/css\" href=\"rules.css\"/>";
    std::string body;
    for (int i = 0; i < 500; ++i)
        body += "<div class=\"c" + std::to_string(i * 7) + " other\"><p>para " + std::to_string(i) +
                " <span>s</span></p></div>";
    return "<?xml version=\"1.0\"?><html><head><title>t</title>" + head +
           "<link rel=\"stylesheet\" type=\"text/css\" href=\"at.css\"/></head><body>" + body +
           "<p class=\"last\">the end</p></body></html>";
}

std::string ManyRules(int count) {
    std::string rules;
    for (int i = 0; i < count; ++i) rules += ".c" + std::to_string(i) + " span { display: block }\n";
    return rules + "p.last { page-break-before: always }\n";
}

std::string AtRules(std::size_t bytes) {
    std::string at;
    at.reserve(bytes + 32);
    while (at.size() < bytes) at += "@a{}";
    return at + " p { white-space: pre }";
}

TEST(Limits, StyleSheetsLinkedOftenOrFullOfAtRulesAreReadOnce) {
    CompilerCopy compiler;
    // A sheet of 4,000 rules linked 2,000 times from each of two pages, and a sheet of
    // 8 MB of empty at-rules: held to 600 MB and two minutes of processor time.
    {
        TempDir work;
        const std::string opf = WritePackage(work.path(), {{"one.xhtml", ManyLinksPage(2000)}, {"two.xhtml", ManyLinksPage(2000)}},
                                             {{"rules.css", ManyRules(4000)}, {"at.css", AtRules(8u << 20)}});
        const auto run = RunBounded(compiler, work, opf, 600, 120);
        ASSERT_EQ(run.exitCode, 0) << compiler.Log().substr(0, 3000);
        EXPECT_GT(fs::file_size(work.path() + "book.lit"), 10000u);
    }
    // Rules of the same kind, fewer of them, links and at-rules (the strict reader is
    // slow on many): it finds every block and break where the rules put them.
    TempDir work;
    const std::string opf = WritePackage(work.path(), {{"one.xhtml", ManyLinksPage(3)}},
                                         {{"rules.css", ManyRules(300)}, {"at.css", AtRules(64 << 10)}});
    ASSERT_EQ(compiler.Run({opf}).exitCode, 0) << compiler.Log();
    const auto findings = StrictReaderFindings(work.path() + "book.lit", true);
    EXPECT_TRUE(findings.empty()) << JoinedLines(findings);
}

TEST(Limits, TheBookIsNamedAsTheImportNamesIt) {
    const struct {
        std::string package;
        std::string book;  // empty: refused
    } cases[] = {
        {"book.opf2", "book..lit"},
        {"Book.OPF", "Book.lit"},
        {std::string(247, 'n') + ".opf", std::string(247, 'n') + ".lit"},  // 251 bytes
        {std::string(251, 'l') + ".opf", std::string(251, 'l') + ".lit"},  // 255 bytes
        {".opf", ""},
    };
    CompilerCopy compiler;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package.substr(0, 20) + " (" + std::to_string(c.package.size()) + " bytes)");
        TempDir work;
        const std::string opf = WritePackage(work.path(), {{"p.xhtml", "<html><body><p>x</p></body></html>"}}, {},
                                             c.package);
        const auto run = compiler.Run({opf});
        const std::string log = compiler.Log();
        if (c.book.empty()) {
            EXPECT_EQ(Lines(log).at(0), "[ERROR_PACKAGE]") << log;
            continue;
        }
        EXPECT_EQ(run.exitCode, 0) << log;
        EXPECT_TRUE(fs::exists(work.path() + c.book)) << log;
        for (const auto& e : fs::directory_iterator(work.path()))
            EXPECT_NE(e.path().filename().string().rfind(".kestrune-", 0), 0u) << e.path();
    }
}

}  // namespace
}  // namespace quillory::test
