// Hostile packages: references that leave the package folder, entities that multiply,
// and pages that would flood the log. The compiler must refuse the first two before any
// encoder runs and keep its log small whatever the input.
#include <gtest/gtest.h>

#include <algorithm>

#include "KestruneTestSupport.h"
#include "PackageCheck.h"
#include "PackageFolder.h"

namespace quillory::test {
namespace {

using kestrune::CheckPackage;
using kestrune::Problem;

// Binary mode writes the bytes exactly as given. The temporary stream is flushed and closed at the
// end of the statement, before the check reads the file.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Keeps only error-kind problems, formatted as the log writes them. Warnings, such as files
// missing from the manifest, are left out so tests can count errors alone.
std::vector<std::string> Errors(const kestrune::PackageCheck& check) {
    std::vector<std::string> out;
    for (const Problem& p : check.problems)
        if (p.kind == Problem::Kind::Error) out.push_back(kestrune::FormatProblem(p));
    return out;
}

std::string Page(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html>\n<head><title>A</title></head>\n<body>\n" + body +
           "\n</body>\n</html>\n";
}

// The manifest lists a.xhtml and style.css, and the spine holds a.xhtml only. The title parameter
// lets tests put very long text or entity uses into dc:Title.
std::string Package(const std::string& title = "T") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package unique-identifier=\"id\">\n"
           "<metadata><dc-metadata xmlns:dc=\"http://purl.org/dc/elements/1.0/\">\n"
           "<dc:Title>" + title + "</dc:Title><dc:Identifier id=\"id\">1</dc:Identifier>\n"
           "</dc-metadata></metadata>\n<manifest>\n"
           "<item id=\"a\" href=\"a.xhtml\" media-type=\"text/x-oeb1-document\"/>\n"
           "<item id=\"s\" href=\"style.css\" media-type=\"text/css\"/>\n"
           "</manifest>\n<spine><itemref idref=\"a\"/></spine>\n</package>\n";
}

// A package in <root>/links/ beside two private folders whose names begin like its own:
// a text prefix comparison would take them for inside.
struct Neighbourhood {
    // The book folder links/ sits beside links-private, which holds a diary page, and c1-private,
    // which holds a small file starting with the PNG signature. Folders are created first because
    // WriteText does not create them.
    TempDir root;
    std::string book, diary, secret;
    Neighbourhood() {
        fs::create_directories(root.path() + "links/sub");
        fs::create_directories(root.path() + "links-private");
        fs::create_directories(root.path() + "c1-private");
        book = root.path() + "links/";
        diary = root.path() + "links-private/diary.xhtml";
        secret = root.path() + "c1-private/secret.png";
        WriteText(diary, Page("<p>DIARY</p>"));
        WriteText(secret, "\x89PNG\r\n\x1A\nSECRET");
        WriteText(book + "book.opf", Package());
        WriteText(book + "style.css", "p { margin: 0 }\n");
        WriteText(book + "a.xhtml", Page("<p>x</p>"));
    }
    std::string Opf() const { return book + "book.opf"; }
};

TEST(Containment, EveryReferenceToAFileOutsideThePackageFolderIsAnErrorNamingPageAndTarget) {
    struct Case {
        const char* what;
        std::string page;          // body of a.xhtml
        std::string style;         // style.css
        std::string extra;         // extra.css, inside the folder but not in the manifest
        const char* file;          // where the error is reported
        int line;
        const char* reference;     // as the error quotes it
    };
    Neighbourhood n;
    const std::string abs = n.root.path();
    // Each case is one way of reaching outside: escaped or backslashed dots, a file address,
    // srcset, inline and linked style, CSS escapes, a base address, and a processing instruction.
    // A null reference skips only the quote check.
    const Case cases[] = {
        {"link to a neighbour with a longer name", "<p><a href=\"../links-private/diary.xhtml\">d</a></p>", "", "",
         "a.xhtml", 5, "\"../links-private/diary.xhtml\""},
        {"escaped dots", "<p><a href=\"%2E%2E/links-private/diary.xhtml#top\">d</a></p>", "", "", "a.xhtml", 5,
         "\"%2E%2E/links-private/diary.xhtml#top\""},
        {"backslashes", "<p><a href=\"..\\links-private\\diary.xhtml\">d</a></p>", "", "", "a.xhtml", 5,
         "\"..\\links-private\\diary.xhtml\""},
        {"file address", "<p><a href=\"file://" + abs + "links-private/diary.xhtml\">d</a></p>", "", "", "a.xhtml",
         5, "\"file://"},
        {"picture", "<p>\n<img src=\"../c1-private/secret.png\"/></p>", "", "", "a.xhtml", 6,
         "\"../c1-private/secret.png\""},
        {"object data, absolute", "<p><object data=\"" + abs + "c1-private/secret.png\"/></p>", "", "", "a.xhtml", 5,
         "c1-private/secret.png\""},
        {"srcset", "<p><img src=\"x.png\" srcset=\"x.png 1x, ../c1-private/secret.png 2x\"/></p>", "", "", "a.xhtml",
         5, "\"../c1-private/secret.png\""},
        {"style attribute", "<p style=\"background: url(../c1-private/secret.png)\">x</p>", "", "", "a.xhtml", 5,
         "\"../c1-private/secret.png\""},
        {"style element import", "<style>\np { }\n@import \"../links-private/x.css\";</style>", "", "", "a.xhtml", 7,
         nullptr},
        {"style sheet url with escapes", "<p>x</p>", "p {}\n\np { background: url( \"\\2e\\2e/c1-private/secret.png\" ) }",
         "", "style.css", 3, "\"../c1-private/secret.png\""},
        {"style sheet url in a comment-free corner",
         "<p>x</p>", "/* url(fine.png) */ @font-face { src: u\\72l(../c1-private/secret.png) }", "", "style.css", 1,
         "\"../c1-private/secret.png\""},
        {"style sheet reached through a link", "<link rel=\"stylesheet\" href=\"extra.css\"/>", "",
         "@import url('../links-private/diary.xhtml');", "extra.css", 1, "\"../links-private/diary.xhtml\""},
        {"base address", "<base href=\"../links-private/\"/><p><a href=\"diary.xhtml\">d</a></p>", "", "", "a.xhtml",
         5, "\"../links-private/\""},
        {"style sheet processing instruction", "<p>x</p>", "", "", "a.xhtml", 1, "\"../links-private/x.css\""},
    };
    // The outside targets must exist: a reference leading to a missing outside file is no error,
    // as the next test shows.
    WriteText(n.root.path() + "links-private/x.css", "p {}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string page = Page(c.page);
        if (std::string(c.what) == "style sheet processing instruction")
            page = "<?xml-stylesheet type=\"text/css\" href=\"../links-private/x.css\"?>" + page;
        WriteText(n.book + "a.xhtml", page);
        WriteText(n.book + "style.css", c.style);
        // extra.css is removed each round so a file left by an earlier case cannot add a second
        // error.
        fs::remove(n.book + "extra.css");
        if (!c.extra.empty()) WriteText(n.book + "extra.css", c.extra);
        const auto errors = Errors(CheckPackage(n.Opf()));
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.front());
        const std::string& e = errors.front();
        // rfind with position 0 checks a prefix: the error must start with its file and line.
        EXPECT_EQ(e.rfind("ERROR: " + std::string(c.file) + ", line " + std::to_string(c.line) + ": ", 0), 0u) << e;
        if (c.reference) EXPECT_NE(e.find(c.reference), std::string::npos) << e;
        EXPECT_NE(e.find("outside the package folder"), std::string::npos) << e;
    }
}

TEST(Containment, ReferencesThatStayInsideOrLeadNowhereAreNoErrors) {
    Neighbourhood n;
    WriteText(n.book + "sub/pic.png", "\x89PNG\r\n\x1A\n");
    // A missing outside target, a web address containing "..", a fragment, and paths that climb
    // but land back inside the folder must all pass. So must a url() that appears only inside a
    // CSS comment.
    WriteText(n.book + "a.xhtml",
              Page("<p><a href=\"../links-private/missing.xhtml\">gone</a> <img src=\"sub/pic.png\"/>\n"
                   "<a href=\"http://example.org/../x\">web</a> <a href=\"#top\">here</a>\n"
                   "<a href=\"sub/../a.xhtml\">self</a> <a href=\"../links/a.xhtml\">self again</a></p>"));
    WriteText(n.book + "style.css", "p { background: url(sub/pic.png) } /* url(../c1-private/secret.png) */");
    const auto check = CheckPackage(n.Opf());
    EXPECT_TRUE(Errors(check).empty()) << Errors(check).front();
    // Three warnings: missing.xhtml once, and sub/pic.png twice, because neither the page nor the
    // style sheet's reference to it is in the manifest.
    EXPECT_EQ(check.WarningCount(), 3);  // missing.xhtml and sub/pic.png twice: not in the manifest
}

TEST(Containment, AManifestFileThatLinksOutOfTheFolderIsAnError) {
    Neighbourhood n;
    fs::remove(n.book + "a.xhtml");
    // The manifest's own a.xhtml is replaced by a symbolic link to the diary; the error quotes the
    // link's resolved target.
    fs::create_symlink(n.diary, n.book + "a.xhtml");
    const auto errors = Errors(CheckPackage(n.Opf()));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"a.xhtml\" is a link to \"" + fs::canonical(n.diary).string() + "\""),
              std::string::npos)
        << errors[0];
}

// The package folder answers where a path lies as the full resolution does, whether the
// path is plain steps, passes a link inside or out, climbs, loops or names nothing, and
// whether the folder itself is named through a link or cannot be found.
TEST(Containment, ThePackageFolderResolvesEveryPathAsTheFullResolutionDoes) {
    // Resolve is checked against fs::canonical on every path, both for the error code and for the
    // returned path. The folders tried are the book, the book named through the "via" link, a path
    // that climbs back with "..", and a folder that does not exist.
    Neighbourhood n;
    const std::string root = n.root.path();
    fs::create_directories(n.book + "sub/deeper");
    fs::create_directories(root + "outside");
    WriteText(n.book + "sub/pic.png", "\x89PNG\r\n\x1A\n");
    WriteText(n.book + "sub/deeper/c.css", "p {}");
    WriteText(root + "outside/secret.png", "\x89PNG\r\n\x1A\n");
    fs::create_symlink("a.xhtml", n.book + "link-in");
    fs::create_symlink("../outside/secret.png", n.book + "link-out");
    fs::create_symlink("../outside", n.book + "folder-out");
    fs::create_symlink("sub", n.book + "folder-in");
    fs::create_symlink("loop2", n.book + "loop1");
    fs::create_symlink("loop1", n.book + "loop2");
    fs::create_symlink("missing.xhtml", n.book + "dangling");
    fs::create_symlink("links", root + "via");  // the package folder named through a link
    const std::vector<std::string> names = {
        "a.xhtml", "sub/pic.png", "sub/deeper/c.css", "sub", "sub/", "link-in", "link-out",
        "folder-out/secret.png", "folder-out", "folder-in/pic.png", "folder-in/../a.xhtml", "loop1", "loop2/x",
        "dangling", "missing.xhtml", "missing/../a.xhtml", "sub/../a.xhtml", "../links-private/diary.xhtml",
        "../links/a.xhtml", "./a.xhtml", "sub//pic.png", "sub/./pic.png", "a.xhtml/x", "a.xhtml/", "..", ".",
        "sub/deeper/../../link-out", std::string("a.xhtml\0x", 9)};
    for (const std::string& folder : {n.book, root + "via/", root + "links/sub/../", root + "nowhere/"}) {
        const kestrune::PackageFolder packageFolder(folder);
        std::error_code ec;
        const fs::path real = fs::canonical(folder, ec);
        // For a folder that cannot be resolved, Real falls back to the absolute, lexically
        // normalised path.
        EXPECT_EQ(packageFolder.Real(), ec ? fs::absolute(folder).lexically_normal() : real) << folder;
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(folder + name);
        // One path outside every folder tried.
        paths.push_back(root + "outside/secret.png");  // a path elsewhere
        for (const std::string& path : paths) {
            SCOPED_TRACE(path);
            std::error_code expectedError, error;
            const fs::path expected = fs::canonical(path, expectedError);
            // answeredFolder starts as the opposite of the expected answer, so the test fails if
            // Resolve leaves it unset.
            bool isFolder = !expectedError && fs::is_directory(expected);
            bool answeredFolder = !isFolder;
            const fs::path answer = packageFolder.Resolve(path, error, &answeredFolder);
            EXPECT_EQ(error, expectedError) << error.message();
            EXPECT_EQ(answer, expected);
            EXPECT_EQ(answeredFolder, isFolder);
        }
    }
}

// The compiler as a program: refused before any encoder runs (a stand-in that would
// leave a book is never started), the log names page and target, and no book appears.
TEST(Containment, TheCompilerRefusesThePackageBeforeAnyEncoderRuns) {
    CompilerCopy compiler;
    Neighbourhood n;
    WriteText(n.book + "a.xhtml", Page("<p><a href=\"../links-private/diary.xhtml\">d</a></p>"));
    const std::string marker = n.root.path() + "encoder-ran";
    // The encoder is replaced, through KESTRUNE_EBOOK_CONVERT, by a script that only creates a
    // marker file. If the marker is absent afterwards, the encoder was never started.
    const std::string encoder = WriteScript(n.root, "ebook-convert", "touch '" + marker + "'; exit 0");
    const auto run = compiler.Run({n.Opf()}, {"KESTRUNE_EBOOK_CONVERT=" + encoder});
    ASSERT_TRUE(run.started);
    const std::string log = compiler.Log();
    // A refused package makes the log's first line "[ERROR_PACKAGE]".
    EXPECT_EQ(Lines(log)[0], "[ERROR_PACKAGE]");
    const auto errors = EntriesStartingWith(log, "ERROR: ");
    ASSERT_EQ(errors.size(), 1u) << log;
    EXPECT_EQ(errors[0].rfind("ERROR: a.xhtml, line 5: The link \"../links-private/diary.xhtml\" leads outside the "
                              "package folder, to \"" + fs::canonical(n.diary).string() + "\"", 0),
              0u)
        << errors[0];
    EXPECT_FALSE(fs::exists(marker));
    // No compiled book may be left in the package folder.
    EXPECT_FALSE(fs::exists(n.book + "book.lit"));
}

TEST(Containment, EntityDeclarationsAreRefusedBeforeTheyMultiply) {
    CompilerCopy compiler;
    Neighbourhood n;
    // One entity of 20,000 characters used 2,000 times: 40 MB if it were expanded.
    std::string uses;
    for (int i = 0; i < 2000; ++i) uses += "&big;";
    std::string opf = Package(uses);
    opf.insert(opf.find("<package"), "<!DOCTYPE package [\n<!ENTITY big \"" + std::string(20000, 'x') + "\">\n]>\n");
    WriteText(n.Opf(), opf);
    auto run = RunBounded(compiler, n.root, n.Opf(), 120);
    ASSERT_TRUE(run.started);
    std::string log = compiler.Log();
    EXPECT_EQ(Lines(log)[0], "[ERROR_PACKAGE]") << log.substr(0, 2000);
    auto errors = EntriesStartingWith(log, "ERROR: ");
    ASSERT_EQ(errors.size(), 1u) << log.substr(0, 2000);
    EXPECT_EQ(errors[0].rfind("ERROR: book.opf, line 3: The package file declares the entity \"big\"", 0), 0u)
        << errors[0];
    // A log under 4,000 bytes shows that the 40 MB of expansion never reached it.
    EXPECT_LT(log.size(), 4000u);

    // The same in a page: refused, naming the page.
    WriteText(n.Opf(), Package());
    WriteText(n.book + "a.xhtml", "<?xml version=\"1.0\"?>\n<!DOCTYPE html [<!ENTITY big \"" +
                                      std::string(20000, 'x') + "\">]>\n<html><body><p>" + uses +
                                      "</p></body></html>\n");
    run = RunBounded(compiler, n.root, n.Opf(), 120);
    ASSERT_TRUE(run.started);
    log = compiler.Log();
    EXPECT_EQ(Lines(log)[0], "[ERROR_PACKAGE]");
    errors = EntriesStartingWith(log, "ERROR: ");
    ASSERT_EQ(errors.size(), 1u) << log.substr(0, 2000);
    EXPECT_EQ(errors[0].rfind("ERROR: a.xhtml, line 2: The document declares the entity \"big\"", 0), 0u) << errors[0];
    EXPECT_LT(log.size(), 4000u);
}

// A title of 100,000 characters (written out, no entity) would overflow the encoder's
// command line: refused by the check, which says what is too long.
TEST(Containment, MetadataTooLongForTheEncodersCommandLineIsAnError) {
    Neighbourhood n;
    // 100,000 bytes of title against the stated limit of 65,536 bytes; the message gives both
    // numbers with thousands separators.
    WriteText(n.Opf(), Package(std::string(100000, 't')));
    const auto errors = Errors(CheckPackage(n.Opf()));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "ERROR: book.opf, line 3: The dc:Title is 100,000 bytes long; a text of the book's metadata "
                         "may hold at most 65,536 bytes.");
}

// Thousands of faults of one kind: the first few are written, the rest summed up; a
// reference thousands of characters long is quoted cut short.
TEST(Containment, RepeatedEntriesAreSummedUpAndQuotesAreCut) {
    CompilerCopy compiler;
    Neighbourhood n;
    std::string body;
    // 4,517 outside links, one per line. Only kRepeatsShown are written as errors, and the summary
    // counts the remaining 4,512.
    for (int i = 0; i < 4517; ++i) body += "<a href=\"../links-private/diary.xhtml?" + std::to_string(i) + "\">d</a>\n";
    body += "<a href=\"" + std::string(5000, 'q') + "\xC3\xA9.xhtml\">long</a>";
    WriteText(n.book + "a.xhtml", Page(body));
    const auto run = compiler.Run({n.Opf()});
    ASSERT_TRUE(run.started);
    const std::string log = compiler.Log();
    EXPECT_LT(log.size(), 20000u);
    const auto entries = Entries(log);
    const auto errors = EntriesStartingWith(log, "ERROR: ");
    ASSERT_EQ(errors.size(), static_cast<std::size_t>(kestrune::kRepeatsShown));
    // The summary starts with "…", written as its three UTF-8 bytes.
    const auto sum = std::find(entries.begin(), entries.end(), "\xE2\x80\xA6 and 4,512 more like it");
    ASSERT_NE(sum, entries.end()) << log.substr(0, 3000);
    // The summary entry must come straight after the last error shown.
    EXPECT_EQ(sum[-1], errors.back());  // right after the last one shown
    const auto warnings = EntriesStartingWith(log, "WARNING: a.xhtml, line 4522: The link \"qqq");
    ASSERT_EQ(warnings.size(), 1u) << log.substr(log.size() - 3000);
    // The quote is cut inside the run of q's and ends with "…". The whole entry stays under
    // kMaxQuotedBytes plus 200 bytes for the surrounding words.
    EXPECT_LT(warnings[0].size(), kestrune::kMaxQuotedBytes + 200);
    EXPECT_NE(warnings[0].find("q\xE2\x80\xA6\" names a file"), std::string::npos) << warnings[0];
}

}  // namespace
}  // namespace quillory::test
