// The rules of a new book, as the window and the command line both apply them.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "book/Metadata.h"
#include "book/Vocabularies.h"
#include "frontmatter/CoverImages.h"
#include "package/DocumentIntake.h"
#include "publish/CompilerLog.h"
#include "support/TempDir.h"

using namespace quillory;
using quillory::test::TempDir;

namespace {

// Line ends are CRLF, so the expected refusal is this text followed directly by one "name -
// reason\r\n" line per refused file.
const std::string kEncodingMessage =
    "Only ANSI and UTF-8 encoded files can be processed by the Quillory. Please re-save the following files "
    "with either encoding.\r\n";

// ASCII text as UTF-16 little endian without a byte-order mark.
std::string Utf16WithoutMark(const std::string& text) {
    // Only right for ASCII input: each character becomes itself followed by a NUL byte, so "ab"
    // gives 'a',0,'b',0 (four bytes) with no leading mark for the intake to spot.
    std::string out;
    for (char c : text) out += std::string{c, '\0'};
    return out;
}

const std::string kStory = "Once upon a time there was a ferry across the bay.\r\n";
// 7 + 57 = 64 leading bytes full of NULs, then readable story text, so the file must be judged by
// its start and not by its tail.
const std::string kProgram = std::string("\x7F" "ELF\x02\x01\x01", 7) + std::string(57, '\0') + kStory;

}  // namespace

TEST(DocumentIntake, SelectionsJoinTheListAsBothFrontEndsTakeThem) {
    // Members left out of an initializer below stay empty, which means that check is expected to
    // accept.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name, bytes, in the order chosen
        std::vector<std::string> listed;
        std::vector<std::string> added;
        std::string encodings;  // the refused lines after the message; empty: accepted
        std::string kinds;      // the files named as no pages; empty: accepted
    };
    // Names are compared exactly: "tide.htm" and "Tide.htm" both join, and "NOTES.HTM" joins
    // beside a listed "notes.htm", while a second "a.htm" or an already listed "b.htm" is dropped
    // without a refusal.
    const std::vector<Case> cases = {
        {"case twins are two documents", {{"tide.htm", "<p>a</p>"}, {"Tide.htm", "<p>b</p>"}}, {}, {"tide.htm", "Tide.htm"},
         ""},
        {"a twin of a listed name", {{"NOTES.HTM", "x"}, {"b.txt", "x"}}, {"notes.htm"}, {"NOTES.HTM", "b.txt"}, ""},
        {"UTF-16 without a mark refuses the whole selection",
         {{"a.htm", "<p>a</p>"}, {"wide.txt", Utf16WithoutMark(kStory)}}, {}, {},
         "wide.txt - UTF-16 Little Endian encoding\r\n"},
        {"a binary file is no text", {{"tool.txt", kProgram}}, {}, {}, "tool.txt - not a text file\r\n"},
        {"an .xml document is taken", {{"notes.xml", "<p>n</p>"}}, {}, {"notes.xml"}, ""},
        {"the wizard's own toc.xhtml stays out", {{"TOC.XHTML", "x"}, {"toc.xhtml.txt", "x"}}, {}, {"toc.xhtml.txt"},
         "", ""},
        {"a duplicate stays once", {{"a.htm", "x"}, {"a.htm", "x"}, {"b.htm", "x"}}, {"b.htm"}, {"a.htm"}, "", ""},
        {"a plain text without an extension is taken", {{"GPL-3", kStory}, {"COPYING", kStory}}, {}, {"GPL-3", "COPYING"},
         "", ""},
        {"a file that is no page refuses the whole selection, before its encoding",
         {{"a.htm", "<p>a</p>"}, {"ferry.jpg", kProgram}, {"notes.doc", kStory}, {"Apache-2.0", kStory}}, {}, {}, "",
         "ferry.jpg\r\nnotes.doc\r\nApache-2.0\r\n"},
    };
    // Each case gets a fresh folder, so names written by earlier cases cannot leak into it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<std::string> paths;
        for (const auto& [name, bytes] : c.files) paths.push_back(dir.write(name, bytes));
        StringList listed;
        for (const std::string& name : c.listed) listed.Add(name);
        // listed holds the names already in the book; paths keep the order chosen, and the refusal
        // lines are expected in that order.
        const DocumentIntake intake = TakeDocuments(listed, paths);
        EXPECT_EQ(std::vector<std::string>(intake.Added.begin(), intake.Added.end()), c.added);
        EXPECT_EQ(intake.Encodings.Accepted, c.encodings.empty());
        EXPECT_EQ(intake.Encodings.Reason, c.encodings.empty() ? "" : kEncodingMessage + c.encodings);
        // In the last case the kind refusal names ferry.jpg while its binary bytes raise no
        // encoding refusal, and Added is empty, so one bad file keeps out the whole selection.
        EXPECT_EQ(intake.Kinds.Accepted, c.kinds.empty());
        EXPECT_EQ(intake.Kinds.Reason, c.kinds.empty() ? ""
                                                       : "Only pages (.htm .html .txt .xhtml .xml, or plain text without an "
                                                         "extension) can be added as documents. These files are not "
                                                         "pages:\r\n" + c.kinds);
    }
}

// The TOC.XHTML case above is dropped without any refusal, yet "toc.xhtml.txt" is taken, so the
// match is on the whole name and ignores case.
TEST(DocumentIntake, DocumentNames) {
    // name, taken, plain text, converted into a page of its own
    const std::tuple<const char*, bool, bool, bool> cases[] = {
        {"a.htm", true, false, true},      {"a.HTML", true, false, true},     {"a.txt", true, true, true},
        {"a.xhtml", true, false, false},   {"notes.XML", true, false, false}, {"ferry.jpg", false, false, false},
        {"a.htm.bak", false, false, false}, {"style.css", false, false, false},
        // No extension: a plain text ("xml" is a name, not an ending).
        {"GPL-3", true, true, true},       {"xml", true, true, true},         {"sub.d/COPYING", true, true, true},
        {"Apache-2.0", false, false, false}, {".profile", false, false, false}};
    // .xhtml and .xml are taken but not converted; .txt and names without an ending count as plain
    // text; "Apache-2.0" and ".profile" are refused because ".0" and ".profile" count as endings,
    // while a dot in a folder name, as in "sub.d/COPYING", does not.
    for (const auto& [name, taken, text, converted] : cases) {
        EXPECT_EQ(IsDocumentName(name), taken) << name;
        EXPECT_EQ(IsTextDocumentName(name), text) << name;
        EXPECT_EQ(IsConvertedDocumentName(name), converted) << name;
    }
    EXPECT_EQ(DocumentEndingsText(), ".htm .html .txt .xhtml .xml");
    EXPECT_EQ(CheckDocumentKind("/books/ferry.jpg").Reason,
              "The document /books/ferry.jpg is not a page (.htm .html .txt .xhtml .xml, or plain text without an "
              "extension).");
    EXPECT_TRUE(CheckDocumentKind("/books/GPL-3").Accepted);
}

TEST(BookNames, DefaultChecksAndLength) {
    // Each part is trimmed and the result is "<first> <last> - <title>".
    EXPECT_EQ(DefaultBaseName(" Ada ", "Quill", "Lighthouse Tales "), "Ada Quill - Lighthouse Tales");
    // A title and names take every character; the file name made of them has a blank for
    // each of the nine a file name cannot hold.
    EXPECT_EQ(DefaultBaseName("Frank", "Herb:ert", "Dune: Messiah"), "Frank Herb ert - Dune  Messiah");
    // Blanks replace forbidden characters before trimming: "Who? <Me> | \"You\" *" gives three
    // blanks after Who, five after Me, and its three trailing blanks are then cut.
    EXPECT_EQ(DefaultBaseName("A\\B", "C/D", "Who? <Me> | \"You\" *"), "A B C D - Who   Me     You");

    const struct {
        const char* value;
        bool accepted;
    } characters[] = {{"Tide", true}, {"A/B", false}, {"Who?", false}, {"\"Quoted\"", false}, {"a.b-c (d)", true}};
    for (const auto& c : characters) {
        // The reason is the field label, the value in quotes, a colon and the shared message.
        const Verdict v = CheckNameCharacters("The file name", c.value);
        EXPECT_EQ(v.Accepted, c.accepted) << c.value;
        EXPECT_EQ(v.Reason, c.accepted ? "" : "The file name \"" + std::string(c.value) + "\": " + kForbiddenCharactersMessage);
    }

    TempDir dir;
    // Allowed is the disk's limit for the ebook's file names; the "x" name only serves to ask for
    // it.
    const std::size_t allowed = BookNameLength("x", dir.path()).Allowed;
    // Keeps allowed - 4 and allowed - 3 from wrapping below zero as unsigned sizes.
    ASSERT_GT(allowed, 8u);
    const struct {
        std::string name;
        bool fits;
    } lengths[] = {{"Short", true},
                   {std::string(allowed - 4, 'n'), true},   // "<name>.opf" just fits
                   {std::string(allowed - 3, 'n'), false},  // one byte too many
                   {std::string(allowed / 2, '\xE9'), false}};  // two bytes each on disk
    for (const auto& c : lengths) {
        const Verdict v = CheckBookNameLength(c.name, dir.path());
        EXPECT_EQ(v.Accepted, c.fits) << c.name.size();
        if (!c.fits) {
            // Needed is asked for each refused name, so the message reports that name's own byte
            // count against the fixed limit.
            EXPECT_EQ(v.Reason, "This file name is too long for the disk: the ebook's files would need names of " +
                                    std::to_string(BookNameLength(c.name, dir.path()).Needed) +
                                    " bytes, and the disk takes at most " + std::to_string(allowed) +
                                    ". Please shorten the file name.");
        }
    }
}

TEST(BookMetadata, IdentifierAndDescription) {
    // The number is trimmed and the chosen scheme is kept.
    const BookIdentifier isbn = ChooseIdentifier("ISBN", " 9780306406157 ");
    EXPECT_EQ(isbn.Scheme, "ISBN");
    EXPECT_EQ(isbn.Value, "9780306406157");
    // Without a scheme the typed value is ignored and a fresh value of 24 digits is made under the
    // program's own scheme name.
    const BookIdentifier made = ChooseIdentifier(kNoIdentifierScheme, "typed before");
    EXPECT_EQ(made.Scheme, "Quillory");
    EXPECT_EQ(made.Value.size(), 24u);
    EXPECT_EQ(made.Value.find_first_not_of("0123456789"), std::string::npos);

    const struct {
        const char* description;
        const char* coverage;
        bool accepted;
    } descriptions[] = {{"Tales", "Brittany", true}, {"Tales", "", false}, {"", "Brittany", false},
                        {"Tales", "   ", false},     {" ", " ", true},        {"", "", true}};
    for (const auto& c : descriptions) {
        const Verdict v = CheckDescription(c.description, c.coverage);
        EXPECT_EQ(v.Accepted, c.accepted) << c.description << "|" << c.coverage;
        EXPECT_EQ(v.Reason.empty(), c.accepted);
    }
}

// Find ignores case but matches whole items only, so "Novel" is not found although
// "Manuscript.Novel" is item 11.
TEST(Vocabularies, DefaultsAndLookUps) {
    EXPECT_EQ(ContentTypes().Default(), "Manuscript.Novel");
    EXPECT_EQ(Languages().Default(), "English - United States  [en-us]");
    EXPECT_EQ(IdentifierSchemes().Default(), kNoIdentifierScheme);
    EXPECT_EQ(Subjects().Start, 0u);
    const struct {
        const Vocabulary& list;
        const char* text;
        int index;
    } finds[] = {{ContentTypes(), "manuscript.novel", 11}, {ContentTypes(), "Novel", -1},
                 {IdentifierSchemes(), "isbn", 1},         {Subjects(), "POETRY", Subjects().Find("Poetry")},
                 {Subjects(), "Fiction", -1}};
    for (const auto& c : finds) EXPECT_EQ(c.list.Find(c.text), c.index) << c.text;
    EXPECT_GE(Subjects().Find("Poetry"), 0);
    // FindLanguageCode matches the bracketed code ignoring case, and en-us sits at the list's
    // start, which is also the default.
    EXPECT_EQ(FindLanguageCode("EN-us"), static_cast<int>(Languages().Start));
    EXPECT_EQ(LanguageCode(Languages().Items[static_cast<std::size_t>(FindLanguageCode("fr"))]), "fr");
    EXPECT_EQ(FindLanguageCode("xx"), -1);
}

TEST(Pictures, QualityWordsAndTheExLibrisPreview) {
    // Only the exact lower-case words are known; any other text, "Highest" included, gives 0.
    const std::pair<const char*, int> qualities[] = {{"highest quality", 76}, {"highest", 76}, {"smallest size", 60},
                                                     {"smallest", 60},       {"best", 0},     {"Highest", 0}};
    for (const auto& [text, quality] : qualities) EXPECT_EQ(JpegQualityNamed(text), quality) << text;

    TempDir dir;
    Globals globals;
    globals.WorkFolder = dir.path();
    // The built-in picture must begin with the two bytes a JPEG starts with.
    const std::string builtIn = BuiltInExLibrisJpeg();
    ASSERT_GT(builtIn.size(), 2u);
    EXPECT_EQ(builtIn.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(ExLibrisPreviewJpeg(globals), builtIn);  // nothing made yet
    dir.write(kExLibrisPicture.FileName, "not a picture");
    // A file that cannot be read as a picture falls back to the built-in bytes, the same as no
    // file at all.
    EXPECT_EQ(ExLibrisPreviewJpeg(globals), builtIn);  // an unreadable picture is not shown
    dir.write(kExLibrisPicture.FileName, builtIn);
    // A readable file is shown from disk; here its bytes equal the built-in ones.
    EXPECT_EQ(ExLibrisPreviewJpeg(globals), builtIn);
    globals.ExLibrisImageShown = false;
    // When the picture is not to be shown the preview is empty, whatever file is on disk.
    EXPECT_EQ(ExLibrisPreviewJpeg(globals), "");  // cleared
}

TEST(CompilerLog, FirstErrorWhateverTheLineEnds) {
    // Entries are separated by blank lines, and an entry opening with "ERROR:" in any case is
    // returned with the block after it, stopping before "sum"; \n, \r and \r\n all come back as
    // \r\n.
    const std::pair<std::string, std::string> cases[] = {
        {"[ERROR_PACKAGE]\r\n\r\nERROR: a.opf, line 2: bad\r\n\r\ndetail\r\n\r\nsum\r\n",
         "ERROR: a.opf, line 2: bad\r\n\r\ndetail"},
        {"[ERROR_PACKAGE]\n\nERROR: a.opf, line 2: bad\n\ndetail\n\nsum\n", "ERROR: a.opf, line 2: bad\r\n\r\ndetail"},
        {"[ERROR_PACKAGE]\r\rerror: lower case\r\rnext\r\r", "error: lower case\r\n\r\nnext"},
        {"x\n\nERROR: last entry\n", "ERROR: last entry"},
        {"[ERROR_NONE]\r\n\r\nall fine\r\n", ""},
    };
    for (const auto& [log, first] : cases) EXPECT_EQ(FirstLogError(log), first) << log;
}
