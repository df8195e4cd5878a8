// The fixture book (tests/fixtures/book) assembled end to end in a temporary program
// folder. The package file, "toc.xhtml" and "Ex Libris.xhtml" are compared byte for byte
// with tests/fixtures/book-golden (its README says how the goldens are made).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "book/Globals.h"
#include "book/PublicationRecord.h"
#include "frontmatter/TableOfContents.h"
#include "package/Assembly.h"
#include "package/PackageImport.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"
#include "text/Encodings.h"
#include "text/StringList.h"
#include "text/TextUtils.h"

using namespace quillory;
using quillory::test::TempDir;

namespace {

std::string Fixtures() {
    // The fixture root comes from QUILLORY_FIXTURES when set; otherwise it is the relative
    // "tests/fixtures", so the test must then run from the repository root. A slash is always
    // appended, so callers join names directly.
    const char* env = std::getenv("QUILLORY_FIXTURES");
    return std::string(env ? env : "tests/fixtures") + "/";
}

// The golden file's bytes; the Rights line's year is written "@YEAR@" there.
std::string Golden(const std::string& name) {
    std::string text = TempDir::read(Fixtures() + "book-golden/" + name);
    // Golden files never hold a real year, so the placeholder is swapped for the current one on
    // every read and the goldens stay valid from year to year.
    ReplaceText("@YEAR@", CurrentYearText(), text, Match::Exact, Replace::All);
    return text;
}

// QUILLORY_UPDATE_GOLDEN=1 writes the goldens from this run instead of comparing.
void CompareWithGolden(const std::string& workFolder, const std::string& name) {
    const std::string actual = TempDir::read(workFolder + name);
    if (std::getenv("QUILLORY_UPDATE_GOLDEN")) {
        std::string text = actual;
        ReplaceText("Copyright " + CurrentYearText() + ",", "Copyright @YEAR@,", text, Match::Exact, Replace::All);
        // Writing in binary keeps the bytes exactly as assembled. The early return means an update
        // run never fails on a difference.
        std::ofstream(Fixtures() + "book-golden/" + name, std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(actual, Golden(name)) << name << " differs from its golden file";
}

struct FixtureBook {
    TempDir program;
    Globals globals;
    PublicationRecord info;
    AssemblyInput input;

    // Paths are built by plain concatenation, so every folder value here ends in a slash. The work
    // folder is created before anything is copied into it.
    FixtureBook() {
        globals.ProgramFolder = program.path();
        globals.WorkFolder = program.path() + "Temporary Ebook Files/";
        CreateFolder(globals.WorkFolder);
        globals.SourceFolder = Fixtures() + "book/";
        globals.ExLibrisName = "Ren\xE9" "e Dubois";
        globals.ExLibrisDate = "2024";
        globals.ExLibrisImageShown = true;
        // The fixture picture stands in for a cover the user already chose. The PocketPC cover
        // seen in the folder listing is left for assembly to produce.
        CopyFileReplacing(globals.SourceFolder + "ferry.jpg", globals.WorkFolder + "Cover Image Desktop.jpg");

        info.AuthorFirstName = "Ren\xE9" "e";
        info.AuthorLastName = "Dubois";
        info.Title = "Tom & Jerry&#8217;s Crossing";
        info.BaseName = "Crossing";
        info.PackageFileName = "Crossing.opf";
        info.LitFileName = "Crossing.lit";
        info.DocType = "Manuscript.Novel";
        info.IdentifierScheme = "Quillory";
        info.IdentifierValue = "123456789012345678901234";
        info.Language = "en-us";
        info.Subjects = {"Fiction", "Travel"};
        info.Description = "A short crossing.";
        info.Coverage = "Brittany, 1950";
        info.PublicationDate = "2024-05-01";

        // The names mix .htm, .html, .txt and .xhtml. The expected outputs show ".xhtml" appended
        // to the first three, while afterword.xhtml keeps its name and bytes.
        input.DocumentList = {"chapter1.htm", "chapter2.html", "epilogue.txt", "afterword.xhtml"};
        input.CreateToc = true;
        input.ExLibrisImageJpeg = TempDir::read(globals.SourceFolder + "ferry.jpg");
    }

    // The Table of Contents page as a user leaves it: entries built, a few edits.
    void EditTableOfContents() {
        // An ASSERT inside a helper only returns from the helper, so a failure here lets the
        // calling test run on with a half-edited record.
        ASSERT_TRUE(BuildTocEntries(info, input.DocumentList, globals.SourceFolder));
        info.TocTitles.SetValue("chapter1.htm", "The Crossing");
        info.TocTitles.SetValue("chapter1.htm#start", "Departure");
        // The anchors at the tops of the pages start unticked; the user ticks them again.
        info.TocIncluded.SetValue("chapter1.htm#start", "True");
        info.TocIncluded.SetValue("chapter2.html#night", "True");
        // Unticking removes the anchor from the contents, but the target still appears in
        // TocTargets, as the first test checks.
        info.TocIncluded.SetValue("chapter1.htm#harbour", "False");
        info.TocTitles.SetValue("chapter2.html", "Night & Morning");
        info.TocDescriptions.SetValue("chapter2.html", "Across the water; see glossary.txt");
        info.TocTitles.SetValue("epilogue.txt", "Epilogue");
        info.TocTitles.SetValue("afterword.xhtml", "Afterword");
        // The check runs after all the edits, so a renamed title that clashed with another would
        // stop the test here.
        ASSERT_FALSE(ValidateTocTitles(info).Duplicates);
    }
};

}  // namespace

TEST(FixtureBook, AssemblesIntoTheExpectedPackage) {
    FixtureBook book;
    book.EditTableOfContents();
    EXPECT_EQ(book.info.TocTargets,
              (StringList{"chapter1.htm", "chapter1.htm#start", "chapter1.htm#harbour", "chapter2.html", "chapter2.html#night",
                          "chapter2.html#morning", "epilogue.txt", "afterword.xhtml"}));
    AssemblePackage(book.info, book.globals, book.input);

    const std::string work = book.globals.WorkFolder;
    StringList files;
    // The expected list fixes a case-insensitive order: "Cover..." sorts after "chapter2...", and
    // "Ex Libris Image" sorts before "Ex Libris.xhtml" because a space sorts before a dot. Pages
    // only linked from the documents, notes and glossary, also appear.
    for (const std::string& n : ListFiles(work)) files.Add(n);
    EXPECT_EQ(files, (StringList{"afterword.xhtml", "book.css", "chapter1.htm.xhtml", "chapter2.html.xhtml",
                                 "Cover Image Desktop.jpg", "Cover Image PocketPC.jpg", "Crossing.opf", "epilogue.txt.xhtml",
                                 "Ex Libris Image.jpg",
                                 "Ex Libris.xhtml", "ferry.jpg", "glossary.txt.xhtml", "notes.htm.xhtml", "toc.xhtml"}));
    // Front matter and the package file are absent here: toc, covers, Ex Libris and Crossing.opf.
    // The import test adds the front matter back itself.
    EXPECT_EQ(book.info.ManifestFiles,
              (StringList{"afterword.xhtml", "book.css", "chapter1.htm.xhtml", "chapter2.html.xhtml", "epilogue.txt.xhtml",
                          "ferry.jpg", "glossary.txt.xhtml", "notes.htm.xhtml"}));
    // The four listed documents are numbered in the alphabetical order of their output names, not
    // in list order. Linked-only pages get pagelet ids instead.
    EXPECT_EQ(book.info.ItemIds,
              (StringList{"afterword.xhtml=document_1", "chapter1.htm.xhtml=document_2", "chapter2.html.xhtml=document_3",
                          "epilogue.txt.xhtml=document_4", "glossary.txt.xhtml=pagelet_1", "notes.htm.xhtml=pagelet_2"}));
    EXPECT_EQ(book.info.SpineDocuments,
              (StringList{"chapter1.htm.xhtml", "chapter2.html.xhtml", "epilogue.txt.xhtml", "afterword.xhtml"}));
    // The number is 3, although chapter2.html is second in DocumentList, so the prefix does not
    // follow the document's list position.
    EXPECT_EQ(book.info.TocTitles.Value("chapter2.html.xhtml"), "Chapter 3: Night & Morning");
    // Free text in descriptions is rewritten too: the glossary.txt mention gets the output name.
    EXPECT_EQ(book.info.TocDescriptions.Value("chapter2.html.xhtml"), "Across the water; see glossary.txt.xhtml");

    CompareWithGolden(work, "Crossing.opf");
    CompareWithGolden(work, "toc.xhtml");
    CompareWithGolden(work, "Ex Libris.xhtml");

    // Copied files stay as they were; converted pages point at the new names.
    EXPECT_EQ(TempDir::read(work + "afterword.xhtml"), TempDir::read(book.globals.SourceFolder + "afterword.xhtml"));
    EXPECT_EQ(TempDir::read(work + "Ex Libris Image.jpg"), book.input.ExLibrisImageJpeg);
    // The first three bytes, the length of a UTF-8 byte order mark, are dropped before converting
    // back. The checks can then use single-byte escapes and numeric entities.
    const std::string chapter1 = Utf8ToAnsi(TempDir::read(work + "chapter1.htm.xhtml").substr(3));
    for (const char* part : {"href=\"notes.htm.xhtml\"", "href=\"glossary.txt.xhtml\"", "href=\"chapter2.html.xhtml#night\"",
                             "href=\"toc.xhtml\"", "<title>Chapter 1: The Crossing</title>", "caf\xE9", "&#8220;We leave"})
        EXPECT_NE(chapter1.find(part), std::string::npos) << part << "\n" << chapter1;
    const std::string chapter2 = Utf8ToAnsi(TempDir::read(work + "chapter2.html.xhtml").substr(3));
    for (const char* part : {"na\xEFve", "&#8364;5", "&#8212;", "href=\"chapter1.htm.xhtml#harbour\"",
                             "href=\"notes.htm.xhtml#tides\"", "<title>Chapter 3: Night &amp; Morning</title>"})
        EXPECT_NE(chapter2.find(part), std::string::npos) << part << "\n" << chapter2;
}

TEST(FixtureBook, WrittenPackageIsAcceptedByTheImport) {
    FixtureBook book;
    book.EditTableOfContents();
    AssemblePackage(book.info, book.globals, book.input);

    // The work folder now holds a complete package: import it as a user would.
    Globals other;
    TempDir otherProgram;
    other.WorkFolder = otherProgram.path();
    PublicationRecord imported;
    // A separate program folder makes the import copy into a fresh place, so the existence checks
    // below cannot pass on the assembly's own files.
    const ImportResult r = ChoosePackageFile(imported, other, book.globals.WorkFolder + "Crossing.opf");
    ASSERT_TRUE(r.Accepted) << r.Warning;
    EXPECT_EQ(imported.Title, "Tom & Jerry&#8217;s Crossing");
    EXPECT_EQ(imported.BaseName, "Crossing");
    StringList expected;
    for (const char* front :
         {"toc.xhtml", "Cover Image Desktop.jpg", "Cover Image PocketPC.jpg", "Ex Libris.xhtml", "Ex Libris Image.jpg"})
        expected.Add(front);
    for (const std::string& f : book.info.ManifestFiles) expected.Add(f);
    // The import is expected to list the manifest in exactly reverse order: the last of
    // ManifestFiles comes first and toc.xhtml comes last.
    std::reverse(expected.Lines().begin(), expected.Lines().end());
    EXPECT_EQ(imported.ManifestFiles, expected);
    for (const std::string& f : imported.ManifestFiles) EXPECT_TRUE(FileExists(other.WorkFolder + f)) << f;
}
