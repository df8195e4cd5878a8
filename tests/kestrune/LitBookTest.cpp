// Books written by Kestrune's own LIT writer, read back by calibre: a generated book of
// thirty chapters with pictures, a style sheet, named anchors and links, and one-page
// books at the sizes where the LZX frames and reset runs turn, in stored and compressed
// LZX. calibre is the reference reader: its text, its EPUB and its metadata of our book
// must carry what the pages hold.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "GeneratedBook.h"
#include "KestruneTestSupport.h"
#include "lit/BinaryMarkup.h"

namespace quillory::test {
namespace {

const std::vector<std::string> kCalibreEnvironment = {"QT_QPA_PLATFORM=offscreen"};

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// Runs calibre's ebook-convert or ebook-meta; answers its output.
std::string Calibre(const std::vector<std::string>& args) {
    const auto run = kestrune::RunProcess("/usr/bin/env", args, kCalibreEnvironment, 600);
    EXPECT_EQ(run.exitCode, 0) << args[0] << " " << args[1] << "\n" << run.output;
    return run.output;
}

// Compiles the package with the environment given; answers the book's path. The strict
// reader finds nothing wrong in the book (a package without a cover may lack what names
// one).
std::string Compile(const CompilerCopy& compiler, const std::string& package, const std::vector<std::string>& env,
                    bool coverless = false, const std::vector<std::string>& allowed = {}) {
    const auto run = compiler.Run({package}, env);
    const std::string log = compiler.Log();
    EXPECT_EQ(run.exitCode, 0) << log;
    EXPECT_EQ(Lines(log).at(0), "[ERROR_NONE]") << log;
    const std::string lit = package.substr(0, package.rfind('.')) + ".lit";
    const auto findings = StrictReaderFindings(lit, coverless, {}, allowed);
    EXPECT_TRUE(findings.empty()) << lit << "\n" << JoinedLines(findings);
    return lit;
}

std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files.push_back(e.path().string());
    return files;
}

TEST(LitBook, ThirtyChaptersReadBackWholeThroughCalibre) {
    CompilerCopy compiler;
    TempDir work;
    const GeneratedBook book = WriteGeneratedBook(work.path(), 30);
    const std::string lit = Compile(compiler, book.package, {});

    // The text: the pages' own words in the pages' order.
    Calibre({"ebook-convert", lit, work.path() + "back.txt"});
    const std::vector<std::string> words = Words(ReadText(work.path() + "back.txt"));
    EXPECT_EQ(words, book.words);

    // The metadata and the cover, from the book itself.
    const std::string meta = Calibre({"ebook-meta", lit, "--get-cover=" + work.path() + "cover.jpg"});
    EXPECT_NE(meta.find("The Generated Crossing"), std::string::npos) << meta;
    EXPECT_NE(meta.find("Anna Ferryman & Ben Tide"), std::string::npos) << meta;
    EXPECT_EQ(ReadText(work.path() + "cover.jpg"), book.pictures.at("Cover Image Desktop.jpg"));

    // The structure, through calibre's EPUB of our book.
    Calibre({"ebook-convert", lit, work.path() + "back.epub"});
    const std::string epub = work.path() + "epub/";
    fs::create_directories(epub);
    ASSERT_EQ(kestrune::RunProcess("/usr/bin/unzip", {"-q", "-o", work.path() + "back.epub", "-d", epub}, {}, 60).exitCode,
              0);
    const std::string opf = ReadText(epub + "content.opf");
    EXPECT_NE(opf.find("<dc:language>de</dc:language>"), std::string::npos) << opf;
    EXPECT_NE(opf.find("opf:scheme=\"ISBN\">9780306406157</dc:identifier>"), std::string::npos) << opf;

    // The spine in order: the chapters' headings one after the other.
    std::map<std::string, std::string> hrefById;
    const std::regex item("<item id=\"([^\"]+)\" href=\"([^\"]+)\"");
    for (std::sregex_iterator i(opf.begin(), opf.end(), item), end; i != end; ++i) hrefById[(*i)[1]] = (*i)[2];
    std::vector<int> chapterOrder;
    const std::regex itemref("<itemref idref=\"([^\"]+)\"");
    const std::regex heading("<h1[^>]*>Chapter ([0-9]+)</h1>");
    for (std::sregex_iterator i(opf.begin(), opf.end(), itemref), end; i != end; ++i) {
        const std::string page = ReadText(epub + hrefById[(*i)[1]]);
        std::smatch m;
        if (std::regex_search(page, m, heading)) chapterOrder.push_back(std::stoi(m[1]));
    }
    std::vector<int> expectedOrder;
    for (int c = 1; c <= 30; ++c) expectedOrder.push_back(c);
    EXPECT_EQ(chapterOrder, expectedOrder);

    // Every picture byte for byte.
    std::set<std::string> contents;
    for (const std::string& f : FilesUnder(epub)) contents.insert(ReadText(f));
    for (const auto& [name, bytes] : book.pictures) EXPECT_TRUE(contents.count(bytes)) << name;

    // Every internal link reaches a page and an anchor that exist.
    int links = 0;
    const std::regex href("href=\"([^\"#:]*)#([^\"]+)\"");
    const std::regex ids("(?:id|name)=\"([^\"]+)\"");
    std::map<std::string, std::set<std::string>> anchors;
    for (const std::string& f : FilesUnder(epub)) {
        if (f.size() < 6 || f.substr(f.size() - 6) != ".xhtml") continue;
        const std::string page = ReadText(f);
        for (std::sregex_iterator i(page.begin(), page.end(), ids), end; i != end; ++i)
            anchors[fs::path(f).filename().string()].insert((*i)[1]);
    }
    for (const std::string& f : FilesUnder(epub)) {
        if (f.size() < 6 || f.substr(f.size() - 6) != ".xhtml") continue;
        const std::string page = ReadText(f);
        const std::string self = fs::path(f).filename().string();
        for (std::sregex_iterator i(page.begin(), page.end(), href), end; i != end; ++i) {
            const std::string target = (*i)[1].str().empty() ? self : (*i)[1].str();
            ++links;
            ASSERT_TRUE(anchors.count(target)) << self << " links to " << (*i)[0];
            EXPECT_TRUE(anchors[target].count((*i)[2])) << self << " links to " << (*i)[0];
        }
    }
    EXPECT_GE(links, 2 * 29) << "the links between chapters and within them";

    // The style sheet's rules, as calibre's EPUB carries them.
    std::string css;
    for (const std::string& f : FilesUnder(epub))
        if (f.size() > 4 && f.substr(f.size() - 4) == ".css") css += ReadText(f);
    for (const char* rule : {"text-indent: 1.5em", "font-style: italic", "text-align: center", "font-variant: small-caps"})
        EXPECT_NE(css.find(rule), std::string::npos) << rule << "\n" << css;
}

// ---- edge sizes -------------------------------------------------------------------------

struct EdgeCase {
    const char* name;
    std::string text;       // the paragraph's text
    std::size_t markupSize; // of the page in the book's form; 0: not fixed
};

// The page's markup is the paragraph's text plus 21 bytes of tags.
std::string Letters(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += (i % 9 == 8) ? ' ' : static_cast<char>('a' + (i * 7) % 26);
    if (!s.empty() && s.back() == ' ') s.back() = 'z';
    return s;
}

std::string RandomText(std::size_t n) {
    std::mt19937 random(11);
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    while (s.size() < n) {
        const std::size_t word = 1 + random() % 12;
        for (std::size_t i = 0; i < word; ++i) s += alphabet[random() % alphabet.size()];
        s += ' ';
    }
    s.back() = 'x';
    return s;
}

TEST(LitBook, EdgeSizesInStoredAndCompressedLzxReadBackWhole) {
    const std::vector<EdgeCase> cases = {
        {"empty page", "", 0},
        {"one byte", "x", 22},
        {"32 KiB", Letters(32768 - 21), 32768},
        {"128 KiB less one", Letters(131072 - 22), 131071},
        {"128 KiB", Letters(131072 - 21), 131072},
        {"128 KiB and one", Letters(131072 - 20), 131073},
        {"incompressible", RandomText(300000), 0},
    };
    CompilerCopy compiler;
    TempDir work;
    for (const EdgeCase& c : cases) {
        const std::string page = c.text.empty() ? "<html><body></body></html>"
                                                : "<html><body><p>" + c.text + "</p></body></html>";
        if (c.markupSize) {
            // The sizes are those of the markup the writer makes.
            bool asHtml = false;
            const kestrune::lit::DocPtr doc = kestrune::lit::ParsePage(page, "p.xhtml", &asHtml);
            ASSERT_EQ(kestrune::lit::EncodePage(doc.get(), asHtml, "p", {}, 1 << 24).markup.size(), c.markupSize)
                << c.name;
        }
        for (const char* lzx : {"stored", "compressed"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + lzx);
            const std::string folder = work.path() + c.name + " " + lzx + "/";
            fs::create_directories(folder);
            WriteText(folder + "p.xhtml", page);
            WriteText(folder + "book.opf",
                      "<package unique-identifier=\"id\"><metadata><dc-metadata "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.0/\"><dc:Title>Edge</dc:Title>"
                      "<dc:Identifier id=\"id\">edge-1</dc:Identifier></dc-metadata></metadata>"
                      "<manifest><item id=\"p\" href=\"p.xhtml\" media-type=\"text/x-oeb1-document\"/></manifest>"
                      "<spine><itemref idref=\"p\"/></spine></package>");
            // A section of whole reset runs carries one byte more, after the last page:
            // calibre's reader would lose its last run otherwise.
            const std::string lit = Compile(compiler, folder + "book.opf", {std::string("KESTRUNE_LZX=") + lzx},
                                            /*coverless=*/true, {"documents end at 131072, section 1 has 131073 bytes"});
            Calibre({"ebook-convert", lit, folder + "back.txt"});
            EXPECT_EQ(Words(ReadText(folder + "back.txt")), Words(c.text));
        }
    }
}

TEST(LitBook, MetadataOfALaterPackageVocabularyKeepsItsFileAs) {
    CompilerCopy compiler;
    TempDir work;
    WriteText(work.path() + "p.xhtml", "<html><body><p>Text</p></body></html>");
    // calibre's metadata reader of LIT books wants a cover.
    WriteText(work.path() + "c.jpg", ReadText(TinyFixture() + "Cover Image Desktop.jpg"));
    WriteText(work.path() + "book.opf",
              "<package xmlns=\"http://www.idpf.org/2007/opf\" unique-identifier=\"id\" version=\"2.0\">"
              "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">"
              "<dc:title>Later</dc:title><dc:creator opf:role=\"aut\" opf:file-as=\"Doe, Jane\">Jane Doe</dc:creator>"
              "<dc:identifier id=\"id\" opf:scheme=\"ISBN\">9780306406157</dc:identifier></metadata>"
              "<manifest><item id=\"p\" href=\"p.xhtml\" media-type=\"text/x-oeb1-document\"/>"
              "<item id=\"c\" href=\"c.jpg\" media-type=\"image/jpeg\"/></manifest>"
              "<spine><itemref idref=\"p\"/></spine><guide><reference type=\"other.ms-thumbimage-standard\" "
              "title=\"Cover\" href=\"c.jpg\"/></guide></package>");
    const std::string lit = Compile(compiler, work.path() + "book.opf", {});
    const std::string meta = Calibre({"ebook-meta", lit});
    EXPECT_NE(meta.find("Jane Doe [Doe, Jane]"), std::string::npos) << meta;
    EXPECT_NE(meta.find("Later"), std::string::npos) << meta;
}

TEST(LitBook, SourceDateEpochIsTheHeadersTimeStamp) {
    // The header's time stamp is the only time in the book: with SOURCE_DATE_EPOCH (0
    // included) it is that time, otherwise the time of writing.
    CompilerCopy compiler;
    TempDir work;
    CopyFixture(TinyFixture(), work.path());
    const auto stamp = [&](const std::vector<std::string>& env) {
        const std::string book = ReadText(Compile(compiler, work.path() + "Tiny Book.opf", env));
        const std::size_t itsf = book.find("ITSF");
        EXPECT_NE(itsf, std::string::npos);
        if (itsf == std::string::npos || itsf + 28 > book.size()) return std::int64_t{-1};
        std::int64_t value = 0;
        for (int i = 3; i >= 0; --i) value = value * 256 + static_cast<unsigned char>(book[itsf + 24 + i]);
        return value;
    };
    EXPECT_EQ(stamp({"SOURCE_DATE_EPOCH=1700000000"}), 1700000000);
    EXPECT_EQ(stamp({"SOURCE_DATE_EPOCH=0"}), 0);
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_GE(stamp({}), before);
}

TEST(LitBook, WhatTheFormatCannotHoldFailsNamingThePageAndKeepsTheEarlierBook) {
    CompilerCopy compiler;
    TempDir work;
    CopyFixture(TinyFixture(), work.path());
    WriteText(work.path() + "Tiny Book.lit", "ITOLITLS old book");
    // An attribute value longer than the markup's length field can count.
    std::string page = ReadText(work.path() + "b.xhtml");
    page.replace(page.find("<h1>"), 4, "<h1 title=\"" + std::string(60000, 'x') + "\">");
    WriteText(work.path() + "b.xhtml", page);
    const auto run = compiler.Run({work.path() + "Tiny Book.opf"});
    const std::string log = compiler.Log();
    EXPECT_EQ(run.exitCode, 4) << log;
    EXPECT_EQ(Lines(log).at(0), "[ERROR_ENCODER]");
    const auto errors = EntriesStartingWith(log, "ERROR: ");
    ASSERT_EQ(errors.size(), 1u) << log;
    EXPECT_EQ(errors[0].rfind("ERROR: b.xhtml: The book could not be encoded: The value of the attribute \"title\"", 0),
              0u)
        << errors[0];
    EXPECT_EQ(ReadText(work.path() + "Tiny Book.lit"), "ITOLITLS old book");
    for (const auto& e : fs::directory_iterator(work.path()))
        EXPECT_NE(e.path().filename().string().rfind(".kestrune-", 0), 0u) << e.path();
}

}  // namespace
}  // namespace quillory::test
