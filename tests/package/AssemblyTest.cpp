/*
 * Drives AssemblePackage end to end on files written into temporary source and program folders,
 * then inspects the work folder, the PublicationRecord lists and the notes it returns. Each test
 * builds a Book, whose constructor points the globals at a fresh work folder and switches
 * personalisation and the table of contents off; a test switches on what it checks, may call
 * BuildTocEntries first so the contents lists have entries, and then assembles. Converted pages
 * are read back through Page, which expects a byte-order mark and converts the rest to 8-bit text.
 * Failure cases expect a PlatformError or RunStopped and check that nothing was left behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "book/Globals.h"
#include "book/PublicationRecord.h"
#include "frontmatter/TableOfContents.h"
#include "package/Assembly.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/StopRequest.h"
#include "package/TestSupport.h"
#include "support/TempDir.h"
#include "text/Encodings.h"
#include "text/StringList.h"

using namespace quillory;
using quillory::test::TempDir;
using quillory::test::Has;
using quillory::test::Lines;

namespace {

// A program folder with its work folder, a source folder, and the record of a new book.
struct Book {
    // Two temporary folders: program holds the work folder, source holds the files the book is
    // made from.
    TempDir program, source;
    Globals globals;
    PublicationRecord info;
    AssemblyInput input;
    Book() {
        globals.ProgramFolder = program.path();
        // The work folder lies inside the program folder, ends in a separator because names are
        // appended directly, and must exist before assembly.
        globals.WorkFolder = program.path() + "Temporary Ebook Files/";
        CreateFolder(globals.WorkFolder);
        globals.SourceFolder = source.path();
        // Personalisation and the table of contents start off, so each test switches on only what
        // it checks.
        globals.PersonalizeEbook = false;
        info.PackageFileName = "Book.opf";
        input.CreateToc = false;
    }
    // Reads a work-folder file's raw bytes, mark and all.
    std::string Work(const std::string& name) const { return TempDir::read(globals.WorkFolder + name); }
    // A page of the work folder as 8-bit text, without its byte-order mark.
    std::string Page(const std::string& name) const {
        const std::string bytes = Work(name);
        // A page without the mark records a failure, but the first three bytes are dropped either
        // way.
        EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF") << name;
        return Utf8ToAnsi(bytes.substr(3));
    }
    StringList WorkFiles() const {
        StringList l;
        for (const std::string& n : ListFiles(globals.WorkFolder)) l.Add(n);
        return l;
    }
    // The returned notes are discarded; tests that check them call AssemblePackage directly.
    void Assemble() { AssemblePackage(info, globals, input); }
};

}  // namespace

TEST(AssemblePackage, ConvertsRenamesAndNumbersIdentifiers) {
    Book b;
    b.source.write("a.htm", "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body>\r\n"
                            "<p>See <a href=\"c.html\">the notes</a> and <a href=\"C.HTML#x\">this</a>.</p>\r\n</body></html>\r\n");
    b.source.write("b.txt", "Plain words\r\nsecond line\r\n");
    b.source.write("c.html", "<html><head><title>Old</title></head><body><a name=\"x\">Notes</a></body></html>");
    b.source.write("style.css", "p { margin: 0 }");
    b.source.write("unused.htm", "not linked");
    // Only a.htm and b.txt are listed; c.html and style.css join through a.htm's links, and
    // unused.htm, linked from nowhere, stays out.
    b.input.DocumentList = {"a.htm", "b.txt"};
    b.Assemble();

    EXPECT_EQ(b.info.SpineDocuments, (StringList{"a.htm.xhtml", "b.txt.xhtml"}));
    // Converted pages get ".xhtml" appended to their full name; a style sheet keeps its name.
    EXPECT_EQ(b.info.ManifestFiles, (StringList{"a.htm.xhtml", "b.txt.xhtml", "c.html.xhtml", "style.css"}));
    // Listed documents are numbered document_N in list order, a page that joined through a link is
    // pagelet_N, and the style sheet gets no id here.
    EXPECT_EQ(b.info.ItemIds, (StringList{"a.htm.xhtml=document_1", "b.txt.xhtml=document_2", "c.html.xhtml=pagelet_1"}));
    // No cover was chosen: both are made with the title and the author.
    EXPECT_EQ(b.WorkFiles(), (StringList{"a.htm.xhtml", "b.txt.xhtml", "Book.opf", "c.html.xhtml",
                                         "Cover Image Desktop.jpg", "Cover Image PocketPC.jpg", "style.css"}));
    const std::string a = b.Page("a.htm.xhtml");
    EXPECT_TRUE(Has(a, "href=\"c.html.xhtml\"")) << a;
    EXPECT_TRUE(Has(a, "href=\"c.html.xhtml#x\"")) << a;  // the rule's spelling replaces C.HTML
    // A converted HTML page gets the OEB doctype line with a CRLF.
    EXPECT_TRUE(Has(a, "<!DOCTYPE html SYSTEM \"oeb101.dtd\">\r\n")) << a;
    // Each line of a text file ends in "<br />" and keeps its CRLF.
    EXPECT_TRUE(Has(b.Page("b.txt.xhtml"), "Plain words<br />\r\nsecond line<br />\r\n"));
    // A pagelet has no table-of-contents title: it keeps the title it gives itself.
    EXPECT_TRUE(Has(b.Page("c.html.xhtml"), "<title>Old</title>"));
    EXPECT_EQ(b.Work("style.css"), "p { margin: 0 }");
}

TEST(AssemblePackage, XhtmlOnlyBookGetsIdentifiersInManifestOrderAndFrontMatter) {
    Book b;
    b.source.write("b.xhtml", "<html><body>B <a href=\"toc.xhtml\">contents</a></body></html>");
    b.source.write("a.xhtml", "<html><body>A</body></html>");
    // toc.xhtml is listed but never written to the source: the generated contents page takes its
    // place.
    b.input.DocumentList = {"b.xhtml", "a.xhtml", "toc.xhtml"};
    b.input.CreateToc = true;
    b.globals.PersonalizeEbook = true;
    b.globals.ExLibrisName = "Ann Reader";  // a name of the reader's own: the page is added
    // BuildTocEntries fills the contents lists from the listed documents; without it the contents
    // page would have no chapters.
    ASSERT_TRUE(BuildTocEntries(b.info, b.input.DocumentList, b.globals.SourceFolder));
    b.Assemble();
    // Ids follow the manifest's name order, a before b, while the spine below keeps the listed
    // order.
    EXPECT_EQ(b.info.ItemIds, (StringList{"a.xhtml=document_1", "b.xhtml=document_2"}));
    EXPECT_EQ(b.info.SpineDocuments, (StringList{"b.xhtml", "a.xhtml"}));
    // An XHTML source is copied byte for byte: same name, no mark, its link untouched.
    EXPECT_EQ(b.Work("b.xhtml"), "<html><body>B <a href=\"toc.xhtml\">contents</a></body></html>");  // copied unchanged
    const std::string opf = b.Page("Book.opf");
    // The two generated pages come first in the spine, Ex Libris before the contents page, then
    // the documents in listed order by id.
    EXPECT_TRUE(Has(opf, "  <spine>\r\n    <itemref idref=\"Ex Libris\" />\r\n    <itemref idref=\"Table of Contents\" />\r\n"
                         "    <itemref idref=\"document_2\" />\r\n    <itemref idref=\"document_1\" />\r\n  </spine>"))
        << opf;
    EXPECT_EQ(b.WorkFiles(), (StringList{"a.xhtml", "b.xhtml", "Book.opf", "Cover Image Desktop.jpg",
                                         "Cover Image PocketPC.jpg", "Ex Libris.xhtml", "toc.xhtml"}));
    EXPECT_TRUE(Has(b.Page("toc.xhtml"), "<a href=\"b.xhtml\"><span style=\"font-size:medium;font-family:sans-serif;\">"
                                         "Chapter 1: b</span></a><br />"));
}

TEST(AssemblePackage, TocLinksPointAtTheGeneratedPageAndListedTocNamesStay) {
    Book b;
    // Links to toc.htm and toc.html should point at the generated toc.xhtml; Tictoc.htm merely
    // ends in "toc.htm" and must be renamed to its own page.
    b.source.write("a.htm", "<html><body><a href=\"toc.htm\">1</a> <a href=\"toc.html\">2</a> "
                            "<a href=\"Tictoc.htm\">3</a></body></html>");
    b.source.write("Tictoc.htm", "<html><body>the clock</body></html>");
    b.source.write("toc.htm", "<html><body>an old contents page</body></html>");
    b.source.write("data.htm", "<html><body>mentions a.htm</body></html>");
    b.input.DocumentList = {"a.htm", "Tictoc.htm", "data.htm"};
    b.input.CreateToc = true;
    b.Assemble();
    // toc.htm is not listed and links to it are redirected, so it never enters the manifest.
    EXPECT_EQ(b.info.ManifestFiles, (StringList{"a.htm.xhtml", "data.htm.xhtml", "Tictoc.htm.xhtml"}));
    EXPECT_EQ(b.info.ItemIds,
              (StringList{"a.htm.xhtml=document_1", "data.htm.xhtml=document_2", "Tictoc.htm.xhtml=document_3"}));
    const std::string a = b.Page("a.htm.xhtml");
    // Two separate occurrences prove that both spellings were redirected.
    const std::size_t first = a.find("href=\"toc.xhtml\"");
    EXPECT_NE(first, std::string::npos) << a;
    EXPECT_NE(a.find("href=\"toc.xhtml\"", first + 1), std::string::npos) << a;
    EXPECT_TRUE(Has(a, "href=\"Tictoc.htm.xhtml\"")) << a;
    EXPECT_FALSE(Has(a, "toc.htm\"")) << a;
    // A listed document's name inside a page's text is renamed as well.
    EXPECT_TRUE(Has(b.Page("data.htm.xhtml"), "mentions a.htm.xhtml"));
    EXPECT_FALSE(FileExists(b.globals.WorkFolder + "toc.htm"));
    // The spine follows the list (a, Tictoc, data) while ids follow manifest order (a, data,
    // Tictoc), giving document_1, document_3, document_2.
    EXPECT_TRUE(Has(b.Page("Book.opf"), "  <spine>\r\n    <itemref idref=\"Table of Contents\" />\r\n"
                                         "    <itemref idref=\"document_1\" />\r\n    <itemref idref=\"document_3\" />\r\n"
                                         "    <itemref idref=\"document_2\" />\r\n  </spine>"));
}

TEST(AssemblePackage, NumberedTitlesReachPagesAndListsUnderNewNames) {
    Book b;
    b.source.write("a.htm", "<html><head><title>x</title></head><body><a name=\"p2\">Part</a></body></html>");
    b.source.write("b.txt", "text\r\n");
    b.input.DocumentList = {"a.htm", "b.txt"};
    b.input.CreateToc = true;
    ASSERT_TRUE(BuildTocEntries(b.info, b.input.DocumentList, b.globals.SourceFolder));
    // Titles and descriptions are set after BuildTocEntries and keyed by the old names; assembly
    // rekeys them.
    b.info.TocTitles.SetValue("a.htm", "Tom & Jerry in a.htm");
    b.info.TocDescriptions.SetValue("a.htm#p2", "see b.txt");
    b.info.TocIncluded.SetValue("b.txt", "False");
    b.Assemble();
    // Every contents list is rekeyed to the new names, anchors kept.
    EXPECT_EQ(b.info.TocTargets, (StringList{"a.htm.xhtml", "a.htm.xhtml#p2", "b.txt.xhtml"}));
    // Only included entries are numbered: a.htm is chapter 1 and its anchor p2 chapter 2, while
    // the excluded b.txt keeps its bare title; document names inside values are renamed too.
    EXPECT_EQ(b.info.TocTitles,
              (StringList{"a.htm.xhtml=Chapter 1: Tom & Jerry in a.htm.xhtml", "a.htm.xhtml#p2=Chapter 2: p2", "b.txt.xhtml=b"}));
    EXPECT_EQ(b.info.TocIncluded, (StringList{"a.htm.xhtml=True", "a.htm.xhtml#p2=True", "b.txt.xhtml=False"}));
    EXPECT_EQ(b.info.TocDescriptions, (StringList{"a.htm.xhtml=", "a.htm.xhtml#p2=see b.txt.xhtml", "b.txt.xhtml="}));
    // The page's title is its numbered title, escaped for XML.
    EXPECT_TRUE(Has(b.Page("a.htm.xhtml"), "<title>Chapter 1: Tom &amp; Jerry in a.htm.xhtml</title>"));
    EXPECT_TRUE(Has(b.Page("b.txt.xhtml"), "<title>b</title>"));
    const std::string toc = b.Page("toc.xhtml");
    EXPECT_TRUE(Has(toc, "<a href=\"a.htm.xhtml#p2\">")) << toc;
    // An excluded entry gets no link on the contents page.
    EXPECT_FALSE(Has(toc, "href=\"b.txt.xhtml\"")) << toc;
}

TEST(AssemblePackage, SourcesInWindows1252AndUtf8ArriveIntact) {
    Book b;
    // w.htm is 8-bit text with no mark and is read as Windows-1252; u.txt starts with a byte-order
    // mark and is read as UTF-8.
    b.source.write("w.htm", "<html><body>caf\xE9 \x93quoted\x94</body></html>\r\n");
    b.source.write("u.txt", "\xEF\xBB\xBF" "caf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve\r\n");
    b.input.DocumentList = {"w.htm", "u.txt"};
    b.Assemble();
    const std::string w = b.Work("w.htm.xhtml");
    // Either spelling of the blank after the first word is accepted; the two bytes around "quoted"
    // must become the numeric references shown.
    EXPECT_TRUE(Has(w, "caf\xC3\xA9&#160;&#8220;quoted&#8221;") || Has(w, "caf\xC3\xA9 &#8220;quoted&#8221;")) << w;
    const std::string u = b.Work("u.txt.xhtml");
    EXPECT_TRUE(Has(u, "caf\xC3\xA9 &#8212; na\xC3\xAFve<br />")) << u;
    // Searching from offset 3 skips the output's own mark, so any further mark would have come
    // from the source.
    EXPECT_EQ(u.find("\xEF\xBB\xBF", 3), std::string::npos) << "the source's mark does not reach the body";
}

TEST(AssemblePackage, ExLibrisPictureIsWrittenOnlyForTheShownBuiltInPicture) {
    struct Case {
        bool personalize, shown;
        std::string source;
        bool pictureWritten;
    };
    // The picture is written only when personalising, the picture is shown and no file was chosen
    // as its source; a chosen file, a hidden picture or no personalisation keeps the built-in
    // bytes out.
    const Case cases[] = {
        {true, true, "", true},
        {true, true, "/chosen/by/browse.jpg", false},
        {true, false, "", false},
        {false, true, "", false},
    };
    for (const Case& c : cases) {
        Book b;
        b.source.write("a.xhtml", "<html><body>A</body></html>");
        b.input.DocumentList = {"a.xhtml"};
        b.input.ExLibrisImageJpeg = std::string("\xFF\xD8 picture bytes \xFF\xD9", 19);
        b.globals.PersonalizeEbook = c.personalize;
        b.globals.ExLibrisName = "Ann Reader";  // a name of the reader's own: the page is added
        b.globals.ExLibrisImageShown = c.shown;
        b.globals.ExLibrisImageSource = c.source;
        b.Assemble();
        // The written file must hold the given bytes unchanged.
        EXPECT_EQ(FileExists(b.globals.WorkFolder + "Ex Libris Image.jpg"), c.pictureWritten);
        if (c.pictureWritten) {
            EXPECT_EQ(b.Work("Ex Libris Image.jpg"), b.input.ExLibrisImageJpeg);
        }
        // The Ex Libris page exists exactly when personalising, and links the picture only when
        // the picture was written.
        EXPECT_EQ(FileExists(b.globals.WorkFolder + "Ex Libris.xhtml"), c.personalize);
        if (c.personalize) {
            EXPECT_EQ(Has(b.Page("Ex Libris.xhtml"), "<img src=\"Ex Libris Image.jpg\""), c.pictureWritten);
        }
    }
}

TEST(AssemblePackage, BlankPagesAndAMissingWorkFolderEndTheRunWithoutWaitingForever) {
    Book b;
    // Zero-byte sources of both kinds.
    b.source.write("empty.htm", "");
    b.source.write("blank.txt", "");
    b.source.write("a.xhtml", "<html><body>A</body></html>");
    b.input.DocumentList = {"empty.htm", "blank.txt", "a.xhtml"};
    b.input.CreateToc = true;
    b.Assemble();
    // Empty sources are still converted and listed in the manifest.
    EXPECT_EQ(b.info.ManifestFiles, (StringList{"a.xhtml", "blank.txt.xhtml", "empty.htm.xhtml"}));
    // Every page the package lists is written: a blank one as a page with an empty body.
    ASSERT_TRUE(FileExists(b.globals.WorkFolder + "empty.htm.xhtml"));
    // An empty HTML source gives a page whose body holds only the empty span.
    EXPECT_TRUE(Has(b.Page("empty.htm.xhtml"), "<body>\r\n<span style=\"font-family:sans-serif;font-size:small;\">\r\n</span>\r\n</body>"))
        << b.Page("empty.htm.xhtml");
    // The raw source is not copied next to its converted page.
    EXPECT_FALSE(FileExists(b.globals.WorkFolder + "empty.htm"));
    EXPECT_TRUE(FileExists(b.globals.WorkFolder + "blank.txt.xhtml"));     // the text template is never blank

    Book gone;
    gone.source.write("a.xhtml", "<html><body>A</body></html>");
    gone.input.DocumentList = {"a.xhtml"};
    gone.input.CreateToc = true;
    gone.globals.PersonalizeEbook = true;
    gone.globals.ExLibrisName = "Ann Reader";  // a name of the reader's own: the page is added
    // This work folder is never created, so the first copy into it fails.
    gone.globals.WorkFolder = gone.program.path() + "no such folder/";
    // A copy that cannot be made ends the run at once and names the file: the book would
    // otherwise lack the page.
    try {
        gone.Assemble();
        ADD_FAILURE() << "the run went on without its work folder";
    } catch (const PlatformError& e) {
        // The message names the file whose copy failed.
        EXPECT_NE(std::string(e.what()).find("\"a.xhtml\""), std::string::npos) << e.what();
    }
    // The failed run does not create the missing folder.
    EXPECT_FALSE(DirectoryExists(gone.globals.WorkFolder));
}

namespace {

std::string LostFixture(const std::string& name) {
    // Reads from the "lost" folder under the QUILLORY_FIXTURES setting; when it is unset a failure
    // is recorded and the current folder is tried instead.
    const char* fixtures = std::getenv("QUILLORY_FIXTURES");
    EXPECT_NE(fixtures, nullptr);
    return TempDir::read(std::string(fixtures ? fixtures : ".") + "/lost/" + name);
}

// The words a reader sees in a page's body: tags gone, the escapes of text undone.
std::vector<std::string> BodyWords(const std::string& page) {
    // The text between the first "<body>" and the following "</body>"; 6 is the length of
    // "<body>".
    std::string body = page.substr(page.find("<body>") + 6);
    body = body.substr(0, body.find("</body>"));
    std::string text;
    bool inTag = false;
    for (const char c : body) {
        if (c == '<') inTag = true;
        if (!inTag) text += c;
        // A blank is added after each tag, so words on either side of a tag never merge into one.
        if (c == '>') inTag = false, text += ' ';
    }
    // "&amp;" is undone last, so an escaped "&lt;" written as "&amp;lt;" comes out as "&lt;" and
    // not as "<".
    for (const auto& [from, to] : {std::pair{"&#160;", " "}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
            text.replace(at, std::string(from).size(), to);
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::vector<std::string> SourceWords(std::string text, std::initializer_list<const char*> typedTags) {
    // NUL bytes are dropped, as the conversion drops them.
    std::erase(text, '\0');
    for (const char* tag : typedTags)
        for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at))
            text.replace(at, std::string(tag).size(), " ");
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

}  // namespace

// Every word of a plain text reaches its page: a stray NUL is dropped, angle brackets
// that begin no tag the conversion knows are text, and the tags typed on purpose stay
// markup (an empty element closed as XHTML wants).
TEST(AssemblePackage, PlainTextKeepsEveryWord) {
    Book b;
    // Both fixtures are copied into the source folder under their own names.
    for (const char* name : {"gpl-lines.txt", "nul-story.txt"}) b.source.write(name, LostFixture(name));
    b.input.DocumentList = {"gpl-lines.txt", "nul-story.txt"};
    b.Assemble();
    const std::string gpl = b.Page("gpl-lines.txt.xhtml");
    // Word for word, the page body equals the source with NULs dropped and the three typed tags
    // removed.
    EXPECT_EQ(BodyWords(gpl), SourceWords(LostFixture("gpl-lines.txt"), {"<b>", "</b>", "<br>"})) << gpl;
    for (const char* kept : {"&lt;https://fsf.org/&gt;", "&lt;name of author&gt;", "&lt;year&gt;", "If 3 &gt; 2 and 1 &lt; 2",
                             "the <b>bold words</b> stay bold,<br />and"})
        EXPECT_TRUE(Has(gpl, kept)) << kept << "\n" << gpl;
    const std::string story = b.Page("nul-story.txt.xhtml");
    // The story's word count after its NUL is dropped.
    EXPECT_EQ(BodyWords(story).size(), 27u) << story;
    EXPECT_TRUE(Has(story, "ferry that crossed")) << story;
    // The last line still ends in "<br />" before the span and body close.
    EXPECT_TRUE(Has(story, "winter came.<br />\r\n</span>\r\n</body>\r\n</html>")) << story;
}

// A document without an extension (a licence text) is plain text: converted as a .txt
// is, under "<name>.xhtml". Its name is a bare word that may stand in any page or title:
// only the lists' names are renamed, never the words of a page, a title or a description.
TEST(AssemblePackage, ADocumentWithoutAnExtensionIsPlainTextAndItsNameNoWordOfThePages) {
    Book b;
    // The angle brackets around the date begin no known tag and must come out as escapes.
    b.source.write("GPL-3", "GNU GENERAL PUBLIC LICENSE\r\nVersion 3 <29 June 2007>\r\nsee GPL-3 and Notes\r\n");
    b.source.write("Notes", "Notes on the Notes\r\n");
    b.source.write("a.htm", "<html><body><p>The Notes follow GPL-3 (Notes, \"GPL-3\").</p></body></html>");
    b.input.DocumentList = {"a.htm", "GPL-3", "Notes"};
    b.input.CreateToc = true;
    ASSERT_TRUE(BuildTocEntries(b.info, b.input.DocumentList, b.globals.SourceFolder));
    // "Notes" is both a document name and a plain word of this description.
    b.info.TocDescriptions.SetValue("a.htm", "Notes");
    b.Assemble();
    // A name without an extension gets ".xhtml" alone.
    EXPECT_EQ(b.info.SpineDocuments, (StringList{"a.htm.xhtml", "GPL-3.xhtml", "Notes.xhtml"}));
    EXPECT_EQ(b.info.TocTargets, (StringList{"a.htm.xhtml", "GPL-3.xhtml", "Notes.xhtml"}));
    EXPECT_EQ(b.info.TocTitles,
              (StringList{"a.htm.xhtml=Chapter 1: a", "GPL-3.xhtml=Chapter 2: GPL-3", "Notes.xhtml=Chapter 3: Notes"}))
        << b.info.TocTitles.Text();
    // The description keeps the bare word "Notes"; only the list keys are renamed.
    EXPECT_EQ(b.info.TocDescriptions, (StringList{"a.htm.xhtml=Notes", "GPL-3.xhtml=", "Notes.xhtml="}));
    const std::string gpl = b.Page("GPL-3.xhtml");
    EXPECT_TRUE(Has(gpl, "GNU GENERAL PUBLIC LICENSE<br />\r\nVersion 3 &lt;29 June 2007&gt;<br />\r\nsee GPL-3 and Notes<br />"))
        << gpl;
    EXPECT_TRUE(Has(gpl, "<title>Chapter 2: GPL-3</title>")) << gpl;
    EXPECT_TRUE(Has(b.Page("Notes.xhtml"), "Notes on the Notes<br />"));
    // The page text keeps the bare names exactly as written.
    EXPECT_TRUE(Has(b.Page("a.htm.xhtml"), "The Notes follow GPL-3 (Notes, \"GPL-3\").")) << b.Page("a.htm.xhtml");
    // The raw source is not copied into the work folder.
    EXPECT_FALSE(FileExists(b.globals.WorkFolder + "GPL-3"));
    EXPECT_TRUE(Has(b.Work("Book.opf"), "href=\"GPL-3.xhtml\"")) << b.Work("Book.opf");
}

// Names beyond Latin-1 are references in memory and their real characters on disk and
// in the package file; links to them are renamed like any other.
TEST(AssemblePackage, NamesBeyondLatin1ReachTheDiskWithTheirCharacters) {
    Book b;
    // The package file name is held with numeric references; on disk it must carry real
    // characters.
    b.info.PackageFileName = "Pawe&#322; &#321;ukasiewicz - The Licence Reader &#8212; GPL.opf";
    b.source.write("\xC5\x81\xC3\xB3" "d\xC5\xBA.htm",  // Łódź.htm, UTF-8 as an author writes it
                   "<html><head><link rel=\"stylesheet\" href=\"\xC4\x81ngel.css\"></head><body>\r\n"
                   "<p><img src=\"\xC4\x86ma.jpg\"> Read <a href=\"\xC5\xBB\xC3\xB3\xC5\x82w.txt#top\">the turtle</a>.</p>\r\n"
                   "</body></html>\r\n");
    b.source.write("\xC4\x81ngel.css", "p { margin: 0 }");
    b.source.write("\xC4\x86ma.jpg", "jpg");
    b.source.write("\xC5\xBB\xC3\xB3\xC5\x82w.txt", "Slowly.\r\n");
    // The listed name is given the same way, references mixed with an 8-bit byte.
    b.input.DocumentList = {"&#321;\xF3" "d&#378;.htm"};
    b.Assemble();
    // Manifest names keep the reference form, including the style sheet and picture that joined
    // through links.
    EXPECT_EQ(b.info.ManifestFiles, (StringList{"&#257;ngel.css", "&#262;ma.jpg", "&#321;\xF3" "d&#378;.htm.xhtml",
                                                "&#379;\xF3&#322;w.txt.xhtml"}));
    const std::string work = b.globals.WorkFolder;
    // The files on disk carry UTF-8 names, the package file among them.
    for (const char* native : {"\xC4\x81ngel.css", "\xC4\x86ma.jpg", "\xC5\x81\xC3\xB3" "d\xC5\xBA.htm.xhtml",
                               "\xC5\xBB\xC3\xB3\xC5\x82w.txt.xhtml",
                               "Pawe\xC5\x82 \xC5\x81ukasiewicz - The Licence Reader \xE2\x80\x94 GPL.opf"})
        EXPECT_TRUE(std::filesystem::exists(work + native)) << native;
    const std::string package = TempDir::read(work + "Pawe\xC5\x82 \xC5\x81ukasiewicz - The Licence Reader \xE2\x80\x94 GPL.opf");
    for (const char* href : {"href=\"\xC4\x81ngel.css\"", "href=\"\xC5\x81\xC3\xB3" "d\xC5\xBA.htm.xhtml\"",
                             "href=\"\xC5\xBB\xC3\xB3\xC5\x82w.txt.xhtml\""})
        EXPECT_TRUE(Has(package, href)) << href << "\n" << package;
    // No numeric reference is left anywhere in the package file's text.
    EXPECT_FALSE(Has(package, "&#")) << package;
    // A page is read after its three-byte mark and converted back to 8-bit, where the link target
    // keeps its reference form and its fragment.
    const std::string page = Utf8ToAnsi(TempDir::read(work + "\xC5\x81\xC3\xB3" "d\xC5\xBA.htm.xhtml").substr(3));
    EXPECT_TRUE(Has(page, "href=\"&#379;\xF3&#322;w.txt.xhtml#top\"")) << page;
}

// A "&" in a linked name: the link is found under the name on disk, and the converted
// page's escaped link is renamed whole, never a shorter name inside it.
TEST(AssemblePackage, AmpersandsInLinkedNames) {
    Book b;
    // One link names its file with a bare '&', another with "&amp;"; both must find the file on
    // disk.
    b.source.write("links.htm", "<html><body><p><a href=\"Tom&Jerry.txt\">one</a> <a href=\"Q&amp;A.htm#x\">two</a> "
                                "<a href=\"a.htm\">three</a></p></body></html>");
    b.source.write("Tom&Jerry.txt", "Cat and mouse.\r\n");
    b.source.write("Q&A.htm", "<html><body><a name=\"x\">Q</a></body></html>");
    b.source.write("a.htm", "<html><body>A</body></html>");
    b.input.DocumentList = {"links.htm"};
    b.Assemble();
    // The manifest holds the plain '&' of the names on disk.
    EXPECT_EQ(b.info.ManifestFiles,
              (StringList{"a.htm.xhtml", "links.htm.xhtml", "Q&A.htm.xhtml", "Tom&Jerry.txt.xhtml"}));
    const std::string page = b.Page("links.htm.xhtml");
    // Each link in the page is escaped and renamed whole; the name a.htm, which matches the tail
    // of Q&A.htm when case is ignored, must not be renamed inside the longer name.
    for (const char* href : {"href=\"Tom&amp;Jerry.txt.xhtml\"", "href=\"Q&amp;A.htm.xhtml#x\"", "href=\"a.htm.xhtml\""})
        EXPECT_TRUE(Has(page, href)) << href << "\n" << page;
    for (const char* file : {"Tom&Jerry.txt.xhtml", "Q&A.htm.xhtml", "a.htm.xhtml"})
        EXPECT_TRUE(FileExists(b.globals.WorkFolder + file)) << file;
}

// Pictures, style sheets and pages in folders below the source folder travel with their
// paths; references outside it leave the pages (their words stay) and are told; two files
// whose names differ only in letter case are two pages of the book.
TEST(AssemblePackage, FoldersBelowTheSourceCaseTwinsAndOutsideReferences) {
    Book b;
    b.source.write("a.htm", "<html><head><link rel=\"stylesheet\" href=\"css/book.css\"></head><body>"
                            "<p><img src=\"images/map.png\" alt=\"The map\"> <img src=\"images/gone.png\" alt=\"gone\">"
                            " <a href=\"FAQ.html\">big</a> <a href=\"faq.html\">small</a> <a href=\"sub/more.html\">more</a>"
                            " <a href=\"../elsewhere/book.html\">elsewhere</a></p></body></html>");
    b.source.write("css/book.css", "p { margin: 0 }");
    b.source.write("images/map.png", "\x89PNG");
    b.source.write("FAQ.html", "<p>Big questions</p>");
    b.source.write("faq.html", "<p>small questions</p>");
    b.source.write("sub/more.html", "<p>More</p>");
    b.input.DocumentList = {"a.htm"};
    // Called directly to keep the notes on missing and outside references.
    const AssemblyNotes notes = AssemblePackage(b.info, b.globals, b.input);

    // The twins' pages have names that differ not only in letter case.
    EXPECT_EQ(b.info.ManifestFiles, (StringList{"a.htm.xhtml", "css/book.css", "FAQ.html.xhtml", "faq.html-2.xhtml",
                                                "images/map.png", "sub/more.html.xhtml"}));
    EXPECT_EQ(b.Work("css/book.css"), "p { margin: 0 }");
    EXPECT_EQ(b.Work("images/map.png"), "\x89PNG");
    EXPECT_TRUE(Has(b.Page("FAQ.html.xhtml"), "Big questions"));
    EXPECT_TRUE(Has(b.Page("faq.html-2.xhtml"), "small questions"));
    const std::string page = b.Page("a.htm.xhtml");
    // The link that leaves the source folder loses its href but keeps its words.
    for (const char* part : {"href=\"css/book.css\"", "<img src=\"images/map.png\" alt=\"The map\" />",
                             "<a href=\"FAQ.html.xhtml\" >big</a>", "<a href=\"faq.html-2.xhtml\" >small</a>",
                             "<a href=\"sub/more.html.xhtml\" >more</a>", "<a >elsewhere</a>"})
        EXPECT_TRUE(Has(page, part)) << part << "\n" << page;
    // Each note reads "page: reference", naming the page by its source name.
    EXPECT_EQ(notes.MissingFiles, (StringList{"a.htm: images/gone.png"}));
    EXPECT_EQ(notes.OutsideLinks, (StringList{"a.htm: ../elsewhere/book.html"}));
    const std::string package = b.Work("Book.opf");
    EXPECT_TRUE(Has(package, "href=\"images/map.png\" media-type=\"image/png\"")) << package;
    // The twins are two items with ids of their own.
    const auto idOf = [&package](const std::string& href) {
        const std::size_t at = package.find("\" href=\"" + href + "\"");
        if (at == std::string::npos) return std::string();
        const std::size_t from = package.rfind("id=\"", at) + 4;
        return package.substr(from, at - from);
    };
    EXPECT_FALSE(idOf("FAQ.html.xhtml").empty()) << package;
    EXPECT_FALSE(idOf("faq.html-2.xhtml").empty()) << package;
    EXPECT_NE(idOf("FAQ.html.xhtml"), idOf("faq.html-2.xhtml")) << package;
}

// A page that joins the book through a link is a page of the book like a listed one: its
// pictures and style sheets below the source folder come along with their paths, what
// cannot come is told with the page, and it keeps its own title (it has no entry in the
// table of contents); a listed page takes the entry's title.
TEST(AssemblePackage, PagesJoinedThroughLinksBringTheirPicturesStyleSheetsAndTitles) {
    Book b;
    b.source.write("index.html", "<html><head><title>Home</title></head><body>"
                                 "<p><a href=\"manual/intro.html\">intro</a></p></body></html>");
    b.source.write("manual/intro.html",
                   "<html><head><title>Getting &amp; Going</title><link rel=\"stylesheet\" href=\"../css/m.css\">"
                   "<link rel=\"prev\" href=\"../index.html\"></head><body><p>"
                   "<img src=\"../images/prev.png\" alt=\"Prev\"> <img src=\"shots/gone.png\" alt=\"Gone\">"
                   " <img src=\"../../outside.png\" alt=\"Outside\"> <a href=\"deeper.html\">deeper</a></p></body></html>");
    b.source.write("manual/deeper.html", "<p>two links away</p>");
    b.source.write("css/m.css", "p { background: url(../images/dot.gif) }");
    b.source.write("images/prev.png", "\x89PNG");
    b.source.write("images/dot.gif", "GIF89a");
    b.input.DocumentList = {"index.html"};
    // The record's lists are filled by hand rather than through BuildTocEntries, giving index.html
    // the title "Start here".
    b.info.SpineDocuments = {"index.html"};
    b.info.TocTargets = {"index.html"};
    b.info.TocIncluded = {"index.html=1"};
    b.info.TocTitles = {"index.html=Start here"};
    const AssemblyNotes notes = AssemblePackage(b.info, b.globals, b.input);

    // Joined pages bring their files: dot.gif comes only through the url in the style sheet, and
    // the prev link back to index.html adds nothing new.
    EXPECT_EQ(b.info.ManifestFiles, (StringList{"css/m.css", "images/dot.gif", "images/prev.png", "index.html.xhtml",
                                                "manual/intro.html.xhtml"}));
    EXPECT_EQ(b.Work("images/prev.png"), "\x89PNG");
    EXPECT_EQ(b.Work("images/dot.gif"), "GIF89a");
    EXPECT_EQ(b.Work("css/m.css"), "p { background: url(../images/dot.gif) }");
    // Notes name the joined page by its path below the source folder.
    EXPECT_EQ(notes.MissingFiles, (StringList{"manual/intro.html: shots/gone.png"}));
    EXPECT_EQ(notes.OutsideLinks, (StringList{"manual/intro.html: ../../outside.png"}));
    const std::string intro = b.Page("manual/intro.html.xhtml");
    // The joined page keeps its own title, its ampersand written as "&#38;", and its relative
    // references keep their form because the files keep their paths.
    for (const char* part : {"<title>Getting &#38; Going</title>", "href=\"../css/m.css\"",
                             "<img src=\"../images/prev.png\" alt=\"Prev\" />"})
        EXPECT_TRUE(Has(intro, part)) << part << "\n" << intro;
    // The listed page takes its entry's title instead of its own.
    EXPECT_TRUE(Has(b.Page("index.html.xhtml"), "<title>Start here</title>"));
    const std::string package = b.Work("Book.opf");
    for (const char* item : {"href=\"images/prev.png\" media-type=\"image/png\"",
                             "href=\"images/dot.gif\" media-type=\"image/gif\"", "href=\"css/m.css\""})
        EXPECT_TRUE(Has(package, item)) << item << "\n" << package;
}

// The new names of the pages are unique without regard to letter case, also beside the
// book's other files; the rules stay sorted.
TEST(BuildRenameList, NewNamesAreUniqueWithoutRegardToLetterCase) {
    struct Case {
        const char* what;
        StringList manifest, rules;
    };
    // Rules compare as whole rows ignoring case, so "-2" and "-3" come before ".xhtml" because '-'
    // sorts before '.'; FAQ.html, first in byte order, keeps the plain suffix, and the two toc
    // rules are present in every case.
    const Case cases[] = {
        {"no twins", {"a.htm", "b.txt", "pic.png"},
         {"a.htm=a.htm.xhtml", "b.txt=b.txt.xhtml", "toc.htm=toc.xhtml", "toc.html=toc.xhtml"}},
        {"three of a name", {"FAQ.html", "Faq.html", "faq.html"},
         {"Faq.html=Faq.html-2.xhtml", "faq.html=faq.html-3.xhtml", "FAQ.html=FAQ.html.xhtml", "toc.htm=toc.xhtml",
          "toc.html=toc.xhtml"}},
        {"a number taken by a file of the book", {"Tide.htm", "tide.htm", "tide.htm-2.xhtml"},
         {"tide.htm=tide.htm-3.xhtml", "Tide.htm=Tide.htm.xhtml", "toc.htm=toc.xhtml", "toc.html=toc.xhtml"}},
    };
    // Comparing Text() compares the rows in order, so their sorting is checked as well.
    for (const Case& c : cases) EXPECT_EQ(BuildRenameList(c.manifest).Text(), c.rules.Text()) << c.what;
}

// Documents that would be lost stop the run before the package is written,
// with a message naming the files.
TEST(AssemblePackage, MissingDocumentsStopTheRun) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        StringList documents;
        std::vector<std::string> said;  // "@" stands for the source folder
    };
    const Case cases[] = {
        {"a listed document deleted", {"here.htm"}, {"here.htm", "gone.htm"},
         {"The document \"gone.htm\" was not found in the folder \"@\"."}},
        {"two left behind by an Add from another folder", {"here.htm"}, {"moved.txt", "here.htm", "gone.htm"},
         {"The documents \"moved.txt\", \"gone.htm\" were not found in the folder \"@\"."}},
    };
    for (const Case& c : cases) {
        Book b;
        // Each listed file present gets the same content; the missing ones are never created.
        for (const std::string& f : c.files) b.source.write(f, "<html><body><a href=\"A.htm\">x</a></body></html>");
        b.input.DocumentList = c.documents;
        try {
            b.Assemble();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const PlatformError& e) {
            for (std::string part : c.said) {
                // "@" is swapped for the real source folder before the message is searched.
                if (const std::size_t at = part.find('@'); at != std::string::npos)
                    part.replace(at, 1, b.globals.SourceFolder);
                EXPECT_TRUE(Has(e.what(), part)) << c.what << "\n" << e.what();
            }
        }
        // No package file is written when documents are missing.
        EXPECT_FALSE(FileExists(b.globals.WorkFolder + "Book.opf")) << c.what;
    }
}

// Names that would lead out of the source, work or program folder are refused before
// the run writes anything; a name with dots inside it is an ordinary name.
TEST(AssemblePackage, NamesThatLeaveTheFoldersAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        StringList documents;
        std::string baseName;
        const char* named;
    };
    const Case cases[] = {
        {"document up one folder", {"a.htm", "../outside.htm"}, "Book", "\"../outside.htm\""},
        {"document in a sub-folder", {"sub/x.htm"}, "Book", "\"sub/x.htm\""},
        {"document named ..", {".."}, "Book", "\"..\""},
        {"book name up one folder", {"a.htm"}, "../evil", "\"../evil\""},
        {"book name with a backslash", {"a.htm"}, "..\\evil", "\"..\\evil\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Book b;
        // The source folder is moved down to src/, so outside.htm lies just outside it and
        // "../outside.htm" would reach a real file.
        b.globals.SourceFolder = b.source.path() + "src/";
        CreateFolder(b.globals.SourceFolder);
        CreateFolder(b.globals.SourceFolder + "sub");
        b.source.write("outside.htm", "<p>outside</p>");
        b.source.write("src/a.htm", "<p>a</p>");
        b.source.write("src/sub/x.htm", "<p>x</p>");
        b.input.DocumentList = c.documents;
        b.info.BaseName = c.baseName;
        b.info.PackageFileName = c.baseName + ".opf";
        b.info.LitFileName = c.baseName + ".lit";
        try {
            b.Assemble();
            ADD_FAILURE() << "no error";
        } catch (const PlatformError& e) {
            EXPECT_TRUE(Has(e.what(), c.named)) << e.what();
            EXPECT_TRUE(Has(e.what(), "is not a plain file name")) << e.what();
        }
        // Nothing reached the work folder.
        EXPECT_TRUE(b.WorkFiles().Empty());
        EXPECT_EQ(ListFiles(b.program.path()).size(), 0u);  // the program folder holds only the work folder
        // The parent of the source folder still holds only outside.htm.
        EXPECT_EQ(ListFiles(b.source.path()), std::vector<std::string>{"outside.htm"});
    }
    Book dots;
    dots.source.write("Wait... the end.htm", "<p>w</p>");
    dots.input.DocumentList = {"Wait... the end.htm"};
    // Dots inside a name are no folder step: the document is converted as usual.
    dots.Assemble();
    EXPECT_TRUE(FileExists(dots.globals.WorkFolder + "Wait... the end.htm.xhtml"));
}

// A file the book would take through a symbolic link out of the source folder, or one
// the run would replace with a page or picture of its own, stops the run and is named.
TEST(AssemblePackage, LinksOutOfTheFolderAndNamesOfGeneratedFilesStopTheRun) {
    struct Case {
        const char* what;
        StringList documents;
        bool personalize;
        const char* said;
    };
    const Case cases[] = {
        {"a style sheet that is a link to a file elsewhere", {"a.htm"}, false, "\"outside.css\" is a link to"},
        {"a listed document that is a link to a file elsewhere", {"away.htm"}, false, "\"away.htm\" is a link to"},
        {"the author's own Ex Libris page in a personalised book", {"b.htm", "Ex Libris.xhtml"}, true,
         "\"Ex Libris.xhtml\" has the name of the Ex Libris page"},
        {"a page by the name a converted page gets", {"b.htm", "b.htm.xhtml"}, false,
         "\"b.htm.xhtml\" has the name of the converted page of \"b.htm\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Book b;
        TempDir elsewhere;
        elsewhere.write("secret.css", "p { content: 'secret' }");
        elsewhere.write("away.htm", "<p>away</p>");
        namespace fs = std::filesystem;
        // Two links leading out of the source folder, made fresh for each case.
        fs::create_symlink(elsewhere.path() + "secret.css", b.source.path() + "outside.css");
        fs::create_symlink(elsewhere.path() + "away.htm", b.source.path() + "away.htm");
        b.source.write("a.htm", "<html><head><link rel=\"stylesheet\" href=\"outside.css\"></head><body>a</body></html>");
        b.source.write("b.htm", "<p>b</p>");
        // Files named like a converted page and like the Ex Libris page sit in the source folder.
        b.source.write("b.htm.xhtml", "<html><body>the author's own</body></html>");
        b.source.write("Ex Libris.xhtml", "<html><body>the author's own</body></html>");
        b.input.DocumentList = c.documents;
        b.globals.PersonalizeEbook = c.personalize;
        try {
            b.Assemble();
            ADD_FAILURE() << "no error";
        } catch (const PlatformError& e) {
            EXPECT_TRUE(Has(e.what(), c.said)) << e.what();
        }
        // The link's target is never copied and no package is written.
        EXPECT_FALSE(FileExists(b.globals.WorkFolder + "outside.css"));
        EXPECT_FALSE(FileExists(b.globals.WorkFolder + "Book.opf"));
    }
    // A link that stays inside the folder is an ordinary file of the book.
    Book inside;
    inside.source.write("real.css", "p { color: red }");
    // A link to a file in the same folder; its content is copied under the link's own name.
    std::filesystem::create_symlink(inside.source.path() + "real.css", inside.source.path() + "alias.css");
    inside.source.write("a.htm", "<html><head><link rel=\"stylesheet\" href=\"alias.css\"></head><body>a</body></html>");
    inside.input.DocumentList = {"a.htm"};
    inside.Assemble();
    EXPECT_EQ(inside.Work("alias.css"), "p { color: red }");
}

// A stop requested while the pages are converted (Ctrl-C on the command line) ends the
// run before the next page: no package file is written.
TEST(AssemblePackage, EndsBeforeTheNextPageWhenAStopIsRequested) {
    Book b;
    b.source.write("one.htm", "<p>one</p>");
    b.source.write("two.htm", "<p>two</p>");
    b.input.DocumentList = {"one.htm", "two.htm"};
    int converted = 0;
    // The callback asks for a stop the first time it is called; the run must throw RunStopped
    // before the second page is converted.
    b.input.Converting = [&converted](int, int, const std::string&) {
        ++converted;
        RequestStop(2);
    };
    EXPECT_THROW(b.Assemble(), RunStopped);
    // The stop request outlives the run, so it is cleared before any later assembly in the same
    // process would see it.
    ClearStopRequest();
    EXPECT_EQ(converted, 1);
    EXPECT_FALSE(FileExists(b.globals.WorkFolder + "two.htm.xhtml"));
    EXPECT_FALSE(FileExists(b.globals.WorkFolder + "Book.opf"));
}
