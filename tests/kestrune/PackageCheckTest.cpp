// The compiler's checks and the encoder command it builds, without encoding.
#include <gtest/gtest.h>

#include <algorithm>

#include "Compile.h"
#include "Encoder.h"
#include "KestruneTestSupport.h"
#include "PackageCheck.h"

namespace quillory::test {
namespace {

using kestrune::CheckPackage;
using kestrune::Problem;

// Writes the bytes as given, in binary mode so line ends are not translated; the temporary stream
// is flushed and closed at the end of the statement, before the next write.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Keeps only the problems of one kind, formatted as a user sees them and in the order the check
// recorded them; later tests index into this order.
std::vector<std::string> Formatted(const kestrune::PackageCheck& check, Problem::Kind kind) {
    std::vector<std::string> out;
    for (const Problem& p : check.problems)
        if (p.kind == kind) out.push_back(kestrune::FormatProblem(p));
    return out;
}

// A minimal package around one document whose body is given.
std::string MakeBook(const TempDir& dir, const std::string& body, const std::string& extraItems = "") {
    WriteText(dir.path() + "a.xhtml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html>\n<head><title>A</title></head>\n<body>\n" + body +
                  "\n</body>\n</html>\n");
    // b.xhtml carries the anchor x and is listed in the manifest but not in the spine, so a link
    // to b.xhtml#x is expected to draw no warning.
    WriteText(dir.path() + "b.xhtml", "<html><body><p id=\"x\">B</p></body></html>");
    WriteText(dir.path() + "p.png", "\x89PNG\r\n\x1A\n....");
    // No byte-order mark: UTF-8 without it is accepted as well.
    WriteText(dir.path() + "book.opf",
              "<package unique-identifier=\"id\">\n"
              "<metadata><dc-metadata xmlns:dc=\"http://purl.org/dc/elements/1.0/\">\n"
              "<dc:Title>T</dc:Title><dc:Identifier id=\"id\">1</dc:Identifier>\n"
              "</dc-metadata></metadata>\n<manifest>\n"
              "<item id=\"a\" href=\"a.xhtml\" media-type=\"text/x-oeb1-document\"/>\n"
              "<item id=\"b\" href=\"b.xhtml\" media-type=\"text/x-oeb1-document\"/>\n"
              "<item id=\"p.png\" href=\"p.png\" media-type=\"image/png\"/>\n" +
                  extraItems + "</manifest>\n<spine><itemref idref=\"a\"/></spine>\n</package>\n");
    // The returned path is the package file that CheckPackage is handed.
    return dir.path() + "book.opf";
}

TEST(PackageCheck, FixtureIsCleanAndItsMetadataIsRead) {
    // TinyFixture yields a folder path ending in a separator, since the file name is appended
    // directly.
    const auto check = CheckPackage(TinyFixture() + "Tiny Book.opf");
    EXPECT_TRUE(check.problems.empty()) << kestrune::FormatProblem(check.problems.front());
    EXPECT_EQ(check.documents, 4);
    EXPECT_EQ(check.pictures, 1);
    EXPECT_EQ(check.styleSheets, 1);
    const auto& m = check.metadata;
    EXPECT_EQ(m.title, "Stormy Nights & Days");
    EXPECT_EQ(m.authors, std::vector<std::string>{"Jane Doe"});  // the Creator, not the Contributor
    EXPECT_EQ(m.authorSort, "Doe, Jane");
    EXPECT_EQ(m.bookProducer, "Quillory");
    EXPECT_EQ(m.language, "en-us");
    EXPECT_EQ(m.publisher, "Jane Doe");
    EXPECT_EQ(m.publicationDate, "2024-03-05");
    EXPECT_EQ(m.subjects, (std::vector<std::string>{"Fiction", "Weather"}));
    EXPECT_EQ(m.description, "A tiny book & a test.");
    EXPECT_EQ(m.isbn, "9780306406157");
    // The cover comes back as a full path, the fixture folder joined with the cover's file name.
    EXPECT_EQ(m.coverFile, TinyFixture() + "Cover Image Desktop.jpg");
}

TEST(PackageCheck, DocumentFaultsAndStrayLinksAreWarningsWithTheirPlace) {
    TempDir dir;
    const std::string book = MakeBook(dir,
                                      "<p>one<br></p>\n"
                                      "<p><a href=\"b.xhtml#x\">in book</a> <a href=\"#top\">here</a>\n"
                                      "<a href=\"http://example.org/c.xhtml\">web</a> <a href=\"mailto:a@b.c\">mail</a>\n"
                                      "<a href=\"p%2Epng\">encoded</a> <img src=\"p.png\"/></p>\n"
                                      "<p><a href=\"c.xhtml\">gone</a> <img src=\"pics/q.jpg\"/>\n"
                                      "<a href=\"../b.xhtml\">up</a></p>\n"
                                      "<link rel=\"stylesheet\" href=\"style.css\"/>\n"
                                      "<link rel=\"prev\" href=\"cl-format.html\"/><link REL=\"Alternate StyleSheet\" href=\"alt.css\"/>\n"
                                      "<link rel=\"stylesheets\" href=\"notes.css\"/>");
    const auto check = CheckPackage(book);
    // Markup faults and stray links are warnings only, so the error count stays zero.
    EXPECT_EQ(check.ErrorCount(), 0);
    const auto warnings = Formatted(check, Problem::Kind::Warning);
    ASSERT_GE(warnings.size(), 6u);
    EXPECT_EQ(warnings[0].rfind("WARNING: a.xhtml, line 5, column ", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find("not well-formed XML: Opening and ending tag mismatch: br"), std::string::npos);
    const std::vector<std::string> expectedLinks = {
        "WARNING: a.xhtml, line 9: The link \"c.xhtml\" names a file that is not in the manifest.",
        "WARNING: a.xhtml, line 9: The picture \"pics/q.jpg\" names a file that is not in the manifest.",
        "WARNING: a.xhtml, line 10: The link \"../b.xhtml\" names a file that is not in the manifest.",
        "WARNING: a.xhtml, line 11: The style sheet \"style.css\" names a file that is not in the manifest.",
        // A link element is a style sheet only when its rel holds the word "stylesheet".
        "WARNING: a.xhtml, line 12: The link \"cl-format.html\" names a file that is not in the manifest.",
        "WARNING: a.xhtml, line 12: The style sheet \"alt.css\" names a file that is not in the manifest.",
        "WARNING: a.xhtml, line 13: The link \"notes.css\" names a file that is not in the manifest.",
    };
    // Only membership is checked, so other warnings may sit between these in any order.
    for (const std::string& w : expectedLinks)
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), w), warnings.end()) << w;
    // None of these may appear in any warning: the fragment is dropped before b.xhtml is looked
    // up, a same-page anchor, a web address and a mail address are skipped, p%2Epng is decoded to
    // p.png, which is in the manifest, and the picture p.png is listed as it stands.
    for (const std::string& w : warnings)
        for (const char* fine : {"b.xhtml#x", "#top", "example.org", "mailto", "p%2Epng", "\"p.png\""})
            EXPECT_EQ(w.find(fine), std::string::npos) << w;
}

TEST(PackageCheck, LinksAfterAFatalMarkupFaultAreStillChecked) {
    TempDir dir;
    // The XML parser stops at the stray end tag; the link after it still counts.
    const auto check = CheckPackage(MakeBook(dir, "<p>x</p></body></html>\n<p><a href=\"lost.xhtml\">lost</a></p>"));
    const auto warnings = Formatted(check, Problem::Kind::Warning);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(),
              "WARNING: a.xhtml, line 6: The link \"lost.xhtml\" names a file that is not in the manifest.");
}

TEST(PackageCheck, NoExternalDtdOrEntityIsRead) {
    TempDir dir;
    WriteText(dir.path() + "secret.txt", "SECRET");
    const std::string book = MakeBook(dir, "<p>x</p>");
    // An entity that would pull in a local file, declared in the package itself.
    std::string text = TempDir::read(book);
    text = "<!DOCTYPE package SYSTEM \"oeb101.dtd\" [<!ENTITY s SYSTEM \"secret.txt\">]>\n" + text;
    // "<dc:Title>T" is 11 characters, so the title's first letter is replaced by a reference to
    // the declared entity.
    text.replace(text.find("<dc:Title>T"), 11, "<dc:Title>&s;");
    WriteText(book, text);
    const auto check = CheckPackage(book);
    // If the entity were expanded, the title would hold the text of secret.txt; the title must not
    // contain it.
    EXPECT_EQ(check.metadata.title.find("SECRET"), std::string::npos);
    const auto errors = Formatted(check, Problem::Kind::Error);
    // Exactly one error is expected: the declaration itself, with no second error for its use in
    // the title.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("ERROR: book.opf, line 1: The package file declares the entity \"s\"", 0), 0u) << errors[0];
}

TEST(PackageCheck, ManyMarkupFaultsInOneDocumentAreSummedUp) {
    TempDir dir;
    std::string body;
    // Thirty unknown entity references, one per line, each a separate markup fault.
    for (int i = 0; i < 30; ++i) body += "<p>&bad" + std::to_string(i) + ";</p>\n";
    const auto check = CheckPackage(MakeBook(dir, body));
    const auto warnings = Formatted(check, Problem::Kind::Warning);
    // Ten faults are reported one by one and an eleventh warning sums up the rest: 30 - 10 = 20.
    ASSERT_EQ(warnings.size(), 11u);
    EXPECT_EQ(warnings.back(), "WARNING: a.xhtml: The document has 20 more markup faults.");
}

TEST(PackageCheck, DateThatIsNoDateIsLeftOut) {
    TempDir dir;
    const std::string book = MakeBook(dir, "<p>x</p>");
    std::string text = TempDir::read(book);
    // Replacing zero characters inserts the date element just before the title element.
    text.replace(text.find("<dc:Title>"), 0, "<dc:Date>March 2024</dc:Date>");
    WriteText(book, text);
    const auto check = CheckPackage(book);
    // A date that fails the YYYY-MM-DD check leaves the field empty and adds a single warning
    // quoting the value.
    EXPECT_EQ(check.metadata.publicationDate, "");
    ASSERT_EQ(Formatted(check, Problem::Kind::Warning).size(), 1u);
    EXPECT_NE(Formatted(check, Problem::Kind::Warning)[0].find("\"March 2024\" is not of the form YYYY-MM-DD"),
              std::string::npos);
}

TEST(EncoderArguments, FixedOptionsAndMetadataAsSingleArguments) {
    kestrune::PackageMetadata m;
    m.title = "--output-profile=kindle";  // a title that looks like an option stays a title
    m.authors = {"Jane Doe", "Max Roe"};
    m.language = "en-us";
    m.subjects = {"A", "B"};
    m.coverFile = "/w/Cover Image Desktop.jpg";
    const auto args = kestrune::EncoderArguments("/w/My Book.opf", "/w/.tmp.lit", m);
    // The five fixed options follow the input and output paths; each metadata field is one element
    // of the vector, so blanks and leading dashes in a value never split it into another option.
    // Authors are joined with " & " and subjects with ", "; the fields left empty here give no
    // option.
    const std::vector<std::string> expected = {
        "/w/My Book.opf", "/w/.tmp.lit", "--chapter=/", "--page-breaks-before=/", "--chapter-mark=none",
        "--disable-font-rescaling", "--title=--output-profile=kindle", "--authors=Jane Doe & Max Roe",
        "--language=en-us", "--tags=A, B", "--cover=/w/Cover Image Desktop.jpg"};
    EXPECT_EQ(args, expected);
}

TEST(EncoderLookup, OverrideThenPath) {
    TempDir dir;
    const std::string script = WriteScript(dir, "ebook-convert", "exit 0");
    // An override that names an executable file wins; the search path is not needed.
    EXPECT_EQ(kestrune::FindEncoder(script.c_str(), "/nonexistent").path, script);
    // Without an override each colon-separated entry of the path is tried in turn: the first entry
    // does not exist, the second holds the script.
    EXPECT_EQ(kestrune::FindEncoder(nullptr, ("/nonexistent:" + dir.path()).c_str()).path, dir.path() + "/ebook-convert");
    // An empty override with a path that holds no encoder gives an empty path.
    EXPECT_EQ(kestrune::FindEncoder("", "/nonexistent").path, "");
    // A file that is not executable is no encoder.
    const std::string plain = dir.write("plain", "x");
    // A plain file named as the override is refused, with the reason in problem rather than a
    // path.
    EXPECT_EQ(kestrune::FindEncoder(plain.c_str(), nullptr).path, "");
    EXPECT_NE(kestrune::FindEncoder(plain.c_str(), nullptr).problem.find("not an executable file"), std::string::npos);
}

TEST(EncoderTimeout, SettingIsWholePositiveSeconds) {
    // 1800 is the default for an unset, empty, zero, negative or non-numeric setting; "12s" shows
    // that a trailing unit is not accepted, only whole positive seconds.
    EXPECT_EQ(kestrune::EncoderTimeoutSeconds(nullptr), 1800);
    EXPECT_EQ(kestrune::EncoderTimeoutSeconds(""), 1800);
    EXPECT_EQ(kestrune::EncoderTimeoutSeconds("90"), 90);
    EXPECT_EQ(kestrune::EncoderTimeoutSeconds("0"), 1800);
    EXPECT_EQ(kestrune::EncoderTimeoutSeconds("-5"), 1800);
    EXPECT_EQ(kestrune::EncoderTimeoutSeconds("12s"), 1800);
}

TEST(CompilerArguments, JoinedWithSingleBlanks) {
    // Arguments are joined with one blank each, so a path that the shell split at its blanks is
    // rebuilt; a single argument passes unchanged and no arguments give the empty string.
    EXPECT_EQ(kestrune::JoinArguments({"/tmp/My", "Books/Tiny", "Book.opf"}), "/tmp/My Books/Tiny Book.opf");
    EXPECT_EQ(kestrune::JoinArguments({"/tmp/My Books/Tiny Book.opf"}), "/tmp/My Books/Tiny Book.opf");
    EXPECT_EQ(kestrune::JoinArguments({}), "");
}

}  // namespace
}  // namespace quillory::test
