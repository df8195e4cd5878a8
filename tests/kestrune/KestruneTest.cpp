// The compiler as a program: its log, its verdicts and the book it writes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "KestruneTestSupport.h"

namespace quillory::test {
namespace {

// The fixture's package file name; the blank in it is part of what the tests exercise.
const char* const kPackage = "Tiny Book.opf";

std::string ReadText(const std::string& path) { return TempDir::read(path); }
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
// Only the first occurrence is replaced. ASSERT_NE returns from Replace alone when the text is
// absent, so the test is marked failed but its caller keeps running.
void Replace(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = ReadText(path);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    WriteText(path, text);
}

// rfind with position 0 is a starts-with test: any entry whose name begins with ".kestrune-"
// counts as left behind.
bool HiddenLeftovers(const std::string& folder) {
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".kestrune-", 0) == 0) return true;
    return false;
}

// ---- the clean book, encoded for real --------------------------------------------------

TEST(Kestrune, CleanPackageInAFolderWithBlanksBecomesALitBookThatCalibreReadsBack) {
    // Kestrune's own writer (the default) and the calibre path.
    for (const std::string encoder : {"", "calibre"}) {
        SCOPED_TRACE("encoder: " + encoder);
        CompilerCopy compiler;
        TempDir work;
        const std::string folder = work.path() + "My Books/";
        CopyFixture(TinyFixture(), folder);
        // The path arrives in three pieces, as an unquoting caller would pass it.
        const auto run = compiler.Run({work.path() + "My", "Books/Tiny", "Book.opf"}, {"KESTRUNE_ENCODER=" + encoder});
        ASSERT_TRUE(run.started);
        const std::string log = compiler.Log();
        EXPECT_EQ(run.exitCode, 0) << log;
        const auto lines = Lines(log);
        ASSERT_GE(lines.size(), 3u);
        // The log opens with its verdict code in brackets on the first line, followed by a blank
        // line before the entries.
        EXPECT_EQ(lines[0], "[ERROR_NONE]");
        EXPECT_EQ(lines[1], "");
        EXPECT_TRUE(EntriesStartingWith(log, "ERROR: ").empty()) << log;
        const auto entries = Entries(log);
        ASSERT_FALSE(entries.empty());
        // The summary is the last entry, and its counts must match the fixture: four documents,
        // one picture and one style sheet.
        EXPECT_EQ(entries.back().rfind("Summary: 4 documents, 1 picture, 1 style sheet; 0 errors", 0), 0u)
            << entries.back();
        EXPECT_NE(entries.back().find("Tiny Book.lit"), std::string::npos);
        EXPECT_NE(entries.back().find(encoder.empty() ? "; encoder Kestrune LIT writer, checks "
                                                      : "; encoder calibre ebook-convert, checks "),
                  std::string::npos)
            << entries.back();
        EXPECT_NE(entries.back().find(" s, encoding "), std::string::npos);
        EXPECT_NE(entries.back().find(" seconds"), std::string::npos);

        const std::string book = folder + "Tiny Book.lit";
        ASSERT_TRUE(fs::exists(book));
        // Only the first eight bytes are checked, as the signature a LIT file starts with.
        EXPECT_EQ(ReadText(book).substr(0, 8), "ITOLITLS");
        EXPECT_FALSE(HiddenLeftovers(folder));
        // The strict reader's findings are checked only for the default encoder.
        if (encoder.empty()) {
            const auto findings = StrictReaderFindings(book);
            EXPECT_TRUE(findings.empty()) << JoinedLines(findings);
        }

        // Read the book back with calibre: the text of every chapter, and the metadata.
        const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen"};
        // The tool is run through /usr/bin/env so that PATH finds ebook-convert, and the offscreen
        // platform setting lets it run without a display.
        const auto toText =
            kestrune::RunProcess("/usr/bin/env", {"ebook-convert", book, work.path() + "back.txt"}, env, 300);
        ASSERT_EQ(toText.exitCode, 0) << toText.output;
        const std::string text = ReadText(work.path() + "back.txt");
        for (const char* expected : {"From the library of Ann", "Chapter 1: Beginning",
                                     "It was a dark and stormy night in Z\xC3\xBCrich.",
                                     "The middle part, where \xE2\x80\x9Cthings\xE2\x80\x9D happen.",
                                     "Second half of the middle."})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

        const auto toEpub =
            kestrune::RunProcess("/usr/bin/env", {"ebook-convert", book, work.path() + "back.epub"}, env, 300);
        ASSERT_EQ(toEpub.exitCode, 0) << toEpub.output;
        const auto meta = kestrune::RunProcess("/usr/bin/env", {"ebook-meta", work.path() + "back.epub"}, env, 300);
        ASSERT_EQ(meta.exitCode, 0) << meta.output;
        std::map<std::string, std::string> fields;
        // ebook-meta prints lines of the form "Name   : value". The name is cut at " : " and
        // stripped of its trailing blanks, and lines without that separator are skipped. For
        // example, "Title     : X" becomes fields["Title"] = "X".
        for (const std::string& line : Lines(meta.output)) {
            const std::size_t colon = line.find(" : ");
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            name.erase(name.find_last_not_of(' ') + 1);
            fields[name] = line.substr(colon + 3);
        }
        // The package holds "&amp;" in the title, so the expected value shows the decoded "&".
        EXPECT_EQ(fields["Title"], "Stormy Nights & Days");
        EXPECT_EQ(fields["Author(s)"], "Jane Doe [Doe, Jane]");  // with its file-as
        EXPECT_EQ(fields["Languages"], "eng");
        EXPECT_EQ(fields["Tags"], "Fiction, Weather");
        EXPECT_EQ(fields["Identifiers"], "isbn:9780306406157");
    }
}

// ---- errors in the package: no encoder runs, no book ---------------------------------

struct ErrorCase {
    // Names the case in the scoped trace.
    const char* name;
    // Changes a fresh copy of the fixture in the given folder so that it has exactly one kind of
    // problem.
    std::function<void(const std::string& folder)> spoil;
    // The line and column numbers in these texts refer to the fixture's own package file.
    const char* expected;  // part of an "ERROR: " entry
};

// Every spoil that uses this helper edits the package file beside the fixture's other files.
void Spoil(const std::string& folder, const std::string& from, const std::string& to) {
    Replace(folder + kPackage, from, to);
}

std::vector<ErrorCase> ErrorCases() {
    return {
        {"missing package", [](const std::string& f) { fs::remove(f + kPackage); }, "does not exist"},
        {"package is a folder",
         [](const std::string& f) {
             // A folder put in the package's place still exists, so the expected failure is
             // "cannot be read" rather than "does not exist".
             fs::remove(f + kPackage);
             fs::create_directory(f + kPackage);
         },
         "cannot be read"},
        {"not UTF-8", [](const std::string& f) { Spoil(f, "Z\xC3\xBCrich", "Z\xFCrich"); },
         "Tiny Book.opf, line 8, column 21: The package file is not UTF-8 text"},
        {"UTF-16", [](const std::string& f) { WriteText(f + kPackage, std::string("\xFF\xFE<\0p\0", 6)); },
         "encoded as UTF-16"},
        {"not well-formed", [](const std::string& f) { Spoil(f, "</dc:Publisher>", "</dc:Publish>"); },
         "Tiny Book.opf, line 15, column"},
        {"undeclared entity", [](const std::string& f) { Spoil(f, "Jane Doe</dc:Publisher>", "Jane&nbsp;Doe</dc:Publisher>"); },
         "not well-formed XML: Entity 'nbsp' not defined"},
        {"root not package",
         [](const std::string& f) {
             // Both tags are renamed so the XML stays well-formed and only the root check can
             // fail.
             Spoil(f, "<package unique", "<book unique");
             Spoil(f, "</package>", "</book>");
         },
         "The root element is \"book\""},
        {"unique identifier names nothing", [](const std::string& f) { Spoil(f, "id=\"duvoziZE\"", "id=\"other\""); },
         "line 2: The unique-identifier \"duvoziZE\" names no dc:Identifier"},
        {"no unique identifier", [](const std::string& f) { Spoil(f, " unique-identifier=\"duvoziZE\"", ""); },
         "no unique-identifier attribute"},
        {"title missing", [](const std::string& f) { Spoil(f, "<dc:Title>Stormy Nights &amp; Days</dc:Title>", ""); },
         "The package has no dc:Title"},
        {"title empty", [](const std::string& f) { Spoil(f, "Stormy Nights &amp; Days", "  "); },
         "line 19: The dc:Title is empty"},
        {"identifier empty", [](const std::string& f) { Spoil(f, "9780306406157", ""); },
         "line 13: The dc:Identifier is empty"},
        {"item without href", [](const std::string& f) { Spoil(f, " href=\"style.css\"", ""); },
         "line 30: A manifest item has no href"},
        {"item without media type", [](const std::string& f) { Spoil(f, " media-type=\"text/css\"", ""); },
         "A manifest item has no media-type"},
        {"repeated id", [](const std::string& f) { Spoil(f, "id=\"style.css\"", "id=\"document_1\""); },
         "The manifest id \"document_1\" is used twice (first on line 29)"},
        {"href in a missing folder", [](const std::string& f) { Spoil(f, "href=\"style.css\"", "href=\"css/style.css\""); },
         "The file \"css/style.css\" does not exist beside the package file"},
        {"href from the root", [](const std::string& f) { Spoil(f, "href=\"style.css\"", "href=\"/style.css\""); },
         "The href \"/style.css\" is not a plain file name"},
        {"href going up a folder", [](const std::string& f) { Spoil(f, "href=\"style.css\"", "href=\"css/../style.css\""); },
         "is not a plain file name"},
        {"href going up", [](const std::string& f) { Spoil(f, "href=\"style.css\"", "href=\"..style.css\""); },
         "The href \"..style.css\" is not a plain file name"},
        {"href with backslash", [](const std::string& f) { Spoil(f, "href=\"style.css\"", "href=\"a\\style.css\""); },
         "is not a plain file name"},
        {"href with colon", [](const std::string& f) { Spoil(f, "href=\"style.css\"", "href=\"c:style.css\""); },
         "is not a plain file name"},
        {"file missing", [](const std::string& f) { fs::remove(f + "b.xhtml"); },
         "line 28: The file \"b.xhtml\" does not exist beside the package file"},
        {"unknown media type",
         [](const std::string& f) { Spoil(f, "media-type=\"text/css\"", "media-type=\"application/xhtml+xml\""); },
         "The media type \"application/xhtml+xml\" of \"style.css\" is not one of"},
        {"picture of another type", [](const std::string& f) { WriteText(f + "Cover Image Desktop.jpg", "GIF89a..."); },
         "The picture \"Cover Image Desktop.jpg\" is not a jpeg picture"},
        {"picture declared png", [](const std::string& f) { Spoil(f, "image/jpeg", "image/png"); },
         "is not a png picture"},
        {"empty spine",
         [](const std::string& f) {
             // The erase starts just after "<spine>", whose seven characters the +7 skips, and
             // stops before the indented closing tag. This leaves the spine with only whitespace
             // inside.
             std::string text = ReadText(f + kPackage);
             const std::size_t a = text.find("<spine>") + 7, b = text.find("  </spine>");
             text.erase(a, b - a);
             WriteText(f + kPackage, text);
         },
         "The spine is empty"},
        {"spine names nothing", [](const std::string& f) { Spoil(f, "idref=\"document_2\"", "idref=\"document_9\""); },
         "The spine names \"document_9\", which is no manifest item"},
        {"spine names a style sheet", [](const std::string& f) { Spoil(f, "idref=\"document_2\"", "idref=\"style.css\""); },
         "The spine names \"style.css\", which is not of type text/x-oeb1-document"},
        {"guide outside the manifest",
         [](const std::string& f) { Spoil(f, "title=\"Table of Contents\" href=\"toc.xhtml\"", "href=\"contents.xhtml#top\""); },
         "The guide reference to \"contents.xhtml#top\" names a file that is not in the manifest"},
    };
}

// Every case runs with both encoders, each in its own folder named after the case and the encoder.
// This also puts blanks into the package paths.
TEST(Kestrune, EveryKindOfPackageErrorIsLoggedAndLeavesTheEarlierBookAlone) {
    CompilerCopy compiler;
    TempDir work;
    for (const ErrorCase& c : ErrorCases()) {
        for (const std::string encoder : {"", "calibre"}) {
            SCOPED_TRACE(std::string(c.name) + ", encoder: " + encoder);
            const std::string folder = work.path() + c.name + encoder + "/";
            CopyFixture(TinyFixture(), folder);
            // The book of an earlier run stays as it was: only a whole new one replaces it.
            WriteText(folder + "Tiny Book.lit", "ITOLITLS old book");
            c.spoil(folder);
            // The encoder must never be reached: make calibre's one that would fail loudly.
            const auto run = compiler.Run({folder + kPackage}, {"KESTRUNE_ENCODER=" + encoder,
                                                                "KESTRUNE_EBOOK_CONVERT=/nonexistent/ebook-convert"});
            const std::string log = compiler.Log();
            // Exit code 2 goes with the [ERROR_PACKAGE] verdict.
            EXPECT_EQ(run.exitCode, 2) << log;
            EXPECT_EQ(Lines(log).at(0), "[ERROR_PACKAGE]");
            const auto errors = EntriesStartingWith(log, "ERROR: ");
            ASSERT_FALSE(errors.empty()) << log;
            bool found = false;
            // A case passes if any one of the error entries contains its expected text, since one
            // spoil may give rise to further errors.
            for (const std::string& e : errors) found = found || e.find(c.expected) != std::string::npos;
            EXPECT_TRUE(found) << "expected: " << c.expected << "\n" << log;
            // No "Encoder" anywhere in the log confirms that the encoder step was never reported.
            EXPECT_EQ(log.find("Encoder"), std::string::npos) << log;
            EXPECT_EQ(ReadText(folder + "Tiny Book.lit"), "ITOLITLS old book");
            EXPECT_FALSE(HiddenLeftovers(folder));
            EXPECT_NE(Entries(log).back().find("no book was made"), std::string::npos);
        }
    }
}

// The three spoils are independent: a missing file, an unknown media type and a missing title.
// Exactly three errors shows that checking continues past the first problem.
TEST(Kestrune, ReportsEveryProblemNotJustTheFirst) {
    CompilerCopy compiler;
    TempDir work;
    CopyFixture(TinyFixture(), work.path());
    Spoil(work.path(), "href=\"b.xhtml\"", "href=\"gone.xhtml\"");
    Spoil(work.path(), "media-type=\"text/css\"", "media-type=\"text/plain\"");
    Spoil(work.path(), "<dc:Title>Stormy Nights &amp; Days</dc:Title>", "");
    compiler.Run({work.path() + kPackage});
    const std::string log = compiler.Log();
    EXPECT_EQ(EntriesStartingWith(log, "ERROR: ").size(), 3u) << log;
    EXPECT_NE(Entries(log).back().find("3 errors"), std::string::npos) << log;
}

TEST(Kestrune, WarningsAloneDoNotStopTheBook) {
    CompilerCopy compiler;
    TempDir work;
    CopyFixture(TinyFixture(), work.path());
    // The img is inserted before </body> without closing the open paragraph. This makes b.xhtml
    // not well-formed and also points at a picture the manifest does not list.
    Replace(work.path() + "b.xhtml", "</body>", "<p><img src=\"missing.jpg\" /></body>");
    // The page that is not well-formed XML is encoded as HTML.
    const auto run = compiler.Run({work.path() + kPackage});
    const std::string log = compiler.Log();
    EXPECT_EQ(run.exitCode, 0) << log;
    EXPECT_EQ(Lines(log).at(0), "[ERROR_NONE]");
    const auto warnings = EntriesStartingWith(log, "WARNING: ");
    // The unclosed paragraph upsets the three closing tags after it.
    ASSERT_EQ(warnings.size(), 4u) << log;
    EXPECT_EQ(warnings[0].rfind("WARNING: b.xhtml, line 12, column 36: The document is not well-formed XML: "
                                "Opening and ending tag mismatch: p line 12 and body", 0), 0u)
        << warnings[0];
    EXPECT_NE(warnings[3].find("The picture \"missing.jpg\" names a file that is not in the manifest"),
              std::string::npos);
    ASSERT_TRUE(fs::exists(work.path() + "Tiny Book.lit"));
    const auto findings = StrictReaderFindings(work.path() + "Tiny Book.lit");
    EXPECT_TRUE(findings.empty()) << JoinedLines(findings);
}

// ---- the encoder's failures ------------------------------------------------------------

struct EncoderCase {
    // Names the case in the scoped trace and is also used as the script's file name.
    const char* name;
    const char* script;   // body of the stand-in encoder; nullptr: none at all
    // An empty value is still passed as the variable, just with nothing after the equals sign.
    const char* timeout;  // KESTRUNE_ENCODER_TIMEOUT
    // The verdict expected on the first log line.
    const char* code;
    // The process exit code that goes with that verdict.
    int exitCode;
    // Text the single "ERROR: " entry must contain.
    const char* expected;
};

TEST(Kestrune, EncoderFailuresGiveTheirOwnCodes) {
    // Failing and hanging encoders have their own exit codes, 4 and 5. An encoder that writes
    // nothing and one that writes the wrong content share code 6.
    const EncoderCase cases[] = {
        {"fails", "echo 'Traceback: the book is broken' >&2; exit 3", "", "[ERROR_ENCODER]", 4,
         "The encoder failed (exit code 3)"},
        {"writes nothing", "exit 0", "", "[ERROR_OUTPUT]", 6, "The encoder ended without writing the book"},
        {"writes something else", "echo garbage > \"$2\"", "", "[ERROR_OUTPUT]", 6,
         "The encoder ended without writing the book"},
        {"hangs", "sleep 60", "1", "[ERROR_ENCODER_TIMEOUT]", 5,
         "The encoder did not finish within 1 seconds and was stopped"},
    };
    CompilerCopy compiler;
    TempDir work, tools;
    CopyFixture(TinyFixture(), work.path());
    for (const EncoderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The script is written into its own tools folder and named by ebook-convert's override
        // variable, so the compiler runs it in place of calibre.
        const std::string encoder = WriteScript(tools, c.name, c.script);
        // The run is timed so the hanging case proves the one-second limit stopped the 60-second
        // sleep.
        const auto started = std::chrono::steady_clock::now();
        // The placeholder is written again each iteration because every case shares one work
        // folder.
        WriteText(work.path() + "Tiny Book.lit", "ITOLITLS old book");
        const auto run = compiler.Run({work.path() + kPackage}, {"KESTRUNE_ENCODER=calibre", "KESTRUNE_EBOOK_CONVERT=" + encoder,
                                                                 std::string("KESTRUNE_ENCODER_TIMEOUT=") + c.timeout});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const std::string log = compiler.Log();
        EXPECT_EQ(run.exitCode, c.exitCode) << log;
        EXPECT_EQ(Lines(log).at(0), c.code);
        const auto errors = EntriesStartingWith(log, "ERROR: ");
        ASSERT_EQ(errors.size(), 1u) << log;
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << log;
        EXPECT_EQ(ReadText(work.path() + "Tiny Book.lit"), "ITOLITLS old book");  // not replaced
        EXPECT_FALSE(HiddenLeftovers(work.path()));
        EXPECT_LT(seconds, 30.0) << "the time limit did not stop the encoder";
    }
    // The encoder's own words are kept for the author.
    const std::string encoder = WriteScript(tools, "talks", "echo 'Traceback: the book is broken' >&2; exit 1");
    compiler.Run({work.path() + kPackage}, {"KESTRUNE_ENCODER=calibre", "KESTRUNE_EBOOK_CONVERT=" + encoder});
    EXPECT_NE(compiler.Log().find("Encoder output:\n  Traceback: the book is broken"), std::string::npos)
        << compiler.Log();
}

// The two cases are an empty override with no ebook-convert on PATH, and an override that names a
// nonexistent file. Both give exit code 3 with a single error that names the variable.
TEST(Kestrune, MissingEncoderSaysHowToGetOne) {
    CompilerCopy compiler;
    TempDir work;
    CopyFixture(TinyFixture(), work.path());
    struct {
        std::vector<std::string> env;
        const char* expected;
    } cases[] = {
        {{"KESTRUNE_ENCODER=calibre", "PATH=/nonexistent-folder", "KESTRUNE_EBOOK_CONVERT="}, "Install calibre"},
        {{"KESTRUNE_ENCODER=calibre", "KESTRUNE_EBOOK_CONVERT=/nonexistent/ebook-convert"}, "KESTRUNE_EBOOK_CONVERT names \"/nonexistent/ebook-convert\""},
    };
    for (const auto& c : cases) {
        const auto run = compiler.Run({work.path() + kPackage}, c.env);
        const std::string log = compiler.Log();
        EXPECT_EQ(run.exitCode, 3) << log;
        EXPECT_EQ(Lines(log).at(0), "[ERROR_ENCODER_MISSING]");
        const auto errors = EntriesStartingWith(log, "ERROR: ");
        ASSERT_EQ(errors.size(), 1u) << log;
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << log;
        EXPECT_NE(errors[0].find("KESTRUNE_EBOOK_CONVERT"), std::string::npos);
        // No book must exist afterwards, since neither case ever reaches an encoder that could
        // write one.
        EXPECT_FALSE(fs::exists(work.path() + "Tiny Book.lit"));
    }
}

// ---- the log itself --------------------------------------------------------------------

TEST(Kestrune, LogLiesBesideTheExecutableAndReplacesTheEarlierOne) {
    // An old log is written to the log path first, so the test can prove the run replaced it
    // rather than appending to it.
    CompilerCopy compiler;
    TempDir work, elsewhere;
    CopyFixture(TinyFixture(), work.path());
    WriteText(compiler.LogPath(), "[ERROR_NONE]\n\nan old log\n");
    // A spine that names nothing gives a quick package error with exit code 2, which is enough to
    // produce a log.
    Spoil(work.path(), "idref=\"document_2\"", "idref=\"nothing\"");
    // Started from another folder with a relative package path.
    kestrune::ProcessResult run = kestrune::RunProcess(
        "/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" \"Tiny Book.opf\"", "sh", work.path(), compiler.Executable()}, {}, 60);
    EXPECT_EQ(run.exitCode, 2);
    const std::string log = compiler.Log();
    EXPECT_EQ(Lines(log).at(0), "[ERROR_PACKAGE]");
    EXPECT_EQ(log.find("an old log"), std::string::npos);
    // The log shows the package path made absolute from the starting folder.
    EXPECT_NE(log.find("compiling \"" + work.path() + "Tiny Book.opf\""), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(work.path() + "Kestrune.log"));
    EXPECT_FALSE(fs::exists(elsewhere.path() + "Kestrune.log"));
    // Plain UTF-8 without a mark, entries separated by single blank lines.
    EXPECT_NE(log.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(log.find("\n\n\n"), std::string::npos);
    EXPECT_EQ(log.find('\r'), std::string::npos);
}

// Running with no package argument gives exit code 1, the [ERROR_USAGE] verdict, and exactly one
// error that carries the usage line.
TEST(Kestrune, NoArgumentsIsAUsageError) {
    CompilerCopy compiler;
    const auto run = compiler.Run({});
    EXPECT_EQ(run.exitCode, 1);
    const std::string log = compiler.Log();
    EXPECT_EQ(Lines(log).at(0), "[ERROR_USAGE]");
    ASSERT_EQ(EntriesStartingWith(log, "ERROR: ").size(), 1u);
    EXPECT_NE(log.find("Usage: Kestrune <package file>"), std::string::npos);
}

}  // namespace
}  // namespace quillory::test
