// The fixture book published end to end as the wizard does it: assembly run, compiler,
// book folder, Finished texts; then calibre reads the book back.
#include <gtest/gtest.h>

#include <map>

#include "PublishSupport.h"
#include "text/Encodings.h"

namespace quillory::test {
namespace {

TEST(PublishFixtureBook, MakesALitBookThatCalibreReadsBack) {
    PublishSetup s;
    s.InstallCompiler();
    AssemblyInput input;
    PrepareFixtureBook(s, input);

    const PublishOutcome o = RunPublishing(s.info, s.globals, input, s.options);

    ASSERT_TRUE(o.Completed) << o.FinishedText << "\n" << o.LogText;
    EXPECT_EQ(s.info.PublicationDate, TodayText());
    EXPECT_EQ(o.PageTitle, "Publication Completed");
    EXPECT_EQ(o.FinishedText,
              "The ebook was successfully published. It can be found in the \"Documents/Crossing\" folder.");
    EXPECT_EQ(o.FinishedAction, "Read \"Tom & Jerry&#8217;s Crossing\"");
    EXPECT_EQ(o.Picture, FinishedPicture::PublishedRead);
    EXPECT_TRUE(o.ShowReaderImage);

    // Every file of the book, the built-in Ex Libris picture its page shows too.
    EXPECT_EQ(FilesIn(s.BookFolder()),
              (StringList{"afterword.xhtml", "book.css", "chapter1.htm.xhtml", "chapter2.html.xhtml",
                          "Cover Image Desktop.jpg", "Cover Image PocketPC.jpg", "Crossing.lit", "Crossing.opf",
                          "epilogue.txt.xhtml", "Ex Libris Image.jpg",
                          "Ex Libris.xhtml", "ferry.jpg", "glossary.txt.xhtml", "notes.htm.xhtml", "toc.xhtml"}));
    const std::string package = TempDir::read(s.BookFolder() + "Crossing.opf");
    EXPECT_NE(package.find("<item id=\"Ex Libris Image\" href=\"Ex Libris Image.jpg\""), std::string::npos);
    EXPECT_NE(package.find("<item id=\"Ex Libris\" href=\"Ex Libris.xhtml\""), std::string::npos);
    const std::string exLibris = TempDir::read(s.BookFolder() + "Ex Libris.xhtml");
    EXPECT_NE(exLibris.find("<img src=\"Ex Libris Image.jpg\""), std::string::npos);
    EXPECT_NE(exLibris.find("Ren\xC3\xA9" "e Dubois"), std::string::npos);

    // The compiler accepted the package; it points out what the author should know.
    EXPECT_EQ(FirstLine(o.LogText), "[ERROR_NONE]");
    EXPECT_EQ(o.LogText.find("ERROR: "), std::string::npos) << o.LogText;
    // notes.htm links to a page two links away from the spine, which is not in the book.
    EXPECT_NE(o.LogText.find("WARNING: notes.htm.xhtml, line 6: The link \"deep.htm\" names a file that is not in "
                             "the manifest."),
              std::string::npos)
        << o.LogText;

    // calibre reads the text of every page back...
    TempDir out;
    const std::string book = s.BookFolder() + "Crossing.lit";
    ASSERT_EQ(RunTool("ebook-convert " + Shell(book) + " " + Shell(out.path() + "back.txt")).exitCode, 0);
    const std::string text = TempDir::read(out.path() + "back.txt");
    for (const char* expected : {"From the library of", "Ren\xC3\xA9" "e Dubois", "Chapter 1: The Crossing",
                                 "Chapter 3: Night & Morning",
                                 "Ren\xC3\xA9" "e stood at the caf\xC3\xA9 door.", "The boat was late.",
                                 "The na\xC3\xAFve passenger paid \xE2\x82\xAC" "5 for a blanket",
                                 "Tom & Jerry ran the ferry office.", "The ferry still runs."})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    // ... its metadata ...
    ASSERT_EQ(RunTool("ebook-convert " + Shell(book) + " " + Shell(out.path() + "back.epub")).exitCode, 0);
    const ToolRun meta = RunTool("ebook-meta " + Shell(out.path() + "back.epub"));
    ASSERT_EQ(meta.exitCode, 0) << meta.output;
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start < meta.output.size()) {
        std::size_t end = meta.output.find('\n', start);
        if (end == std::string::npos) end = meta.output.size();
        const std::string line = meta.output.substr(start, end - start);
        if (const std::size_t colon = line.find(" : "); colon != std::string::npos)
            fields[line.substr(0, line.find_last_not_of(' ', colon) + 1)] = line.substr(colon + 3);
        start = end + 1;
    }
    EXPECT_EQ(fields["Title"], "Tom & Jerry\xE2\x80\x99s Crossing");
    EXPECT_EQ(fields["Author(s)"], "Ren\xC3\xA9" "e Dubois [Dubois, Ren\xC3\xA9" "e]");
    EXPECT_EQ(fields["Languages"], "eng");

    // ... and the Ex Libris picture inside the compiled book.
    ASSERT_EQ(RunTool("ebook-convert " + Shell(book) + " " + Shell(out.path() + "oeb")).exitCode, 0);
    bool exLibrisWithPicture = false;
    for (const auto& e : fs::recursive_directory_iterator(out.path() + "oeb")) {
        const std::string page = TempDir::read(e.path().string());
        if (page.find("From the library of") != std::string::npos && page.find("<img") != std::string::npos)
            exLibrisWithPicture = true;
    }
    EXPECT_TRUE(exLibrisWithPicture) << "the compiled book's Ex Libris page shows its picture";
}

}  // namespace
}  // namespace quillory::test
