/*
 * Tests the writing of package files. WritePackageFile writes the record's PackageFileName into
 * the work folder as a UTF-8 byte-order mark followed by CRLF-ended lines. PackageFileText returns
 * the same lines as text so their positions can be checked. The input is a fixed PublicationRecord
 * from JaneDoeBook and a Globals whose personalisation settings add front-matter items. WellFormed
 * uses libxml2 to parse the written text once the three-byte mark is cut off.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include "book/Globals.h"
#include "book/PublicationRecord.h"
#include "package/PackageFile.h"
#include "package/TestSupport.h"
#include "support/TempDir.h"
#include "text/Encodings.h"
#include "text/StringList.h"

using namespace quillory;
using quillory::test::TempDir;
using quillory::test::Has;
using quillory::test::Lines;

namespace {

// ItemIds entries are "file=identifier" pairs; manifest files without one are expected to use
// their own name as identifier. Of the listed files, pic.bmp never appears in any expected
// manifest.
PublicationRecord JaneDoeBook() {
    PublicationRecord info;
    info.AuthorFirstName = "Jane";
    info.AuthorLastName = "Doe";
    info.Coverage = "Here";
    info.Description = "A book.";
    info.DocType = "Manuscript.Novel";
    info.IdentifierScheme = "Quillory";
    info.IdentifierValue = "123456789012345678901234";
    info.Language = "en-us";
    info.PublicationDate = "2024-03-05";
    info.Title = "Book";
    info.PackageFileName = "Book.opf";
    info.ManifestFiles = {"a.htm.xhtml", "b.xhtml", "pic.bmp", "photo.jpeg", "s.css", "x.xml", "y.gif", "z.png"};
    info.ItemIds = {"a.htm.xhtml=document_1", "b.xhtml=pagelet_1"};
    info.SpineDocuments = {"a.htm.xhtml"};
    return info;
}

// The parse works from memory with network access off and messages silenced; only whether a
// document came back matters, and that document is freed at once.
bool WellFormed(const std::string& utf8) {
    xmlDocPtr doc = xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), "package.opf", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return false;
    xmlFreeDoc(doc);
    return true;
}

}  // namespace

// With personalisation off and no cover pictures in the work folder, the whole file is fixed
// except for the year. That year is taken from CurrentYearText, so the test does not depend on the
// clock.
TEST(WritePackageFile, PlainBookHasFixedLinesInOrder) {
    TempDir work;
    Globals g;
    g.WorkFolder = work.path();
    g.PersonalizeEbook = false;
    const std::string year = CurrentYearText();
    const StringList expected{
        "<!DOCTYPE package PUBLIC \"+//ISBN 0-9673008-1-9//DTD OEB 1.0.1 Package//EN\" \"oeb101.dtd\">",
        "<package unique-identifier=\"duvoziZE\">",
        "  <metadata>",
        "    <dc-metadata xmlns:dc=\"http://purl.org/dc/elements/1.0/\" "
        "xmlns:oebpackage=\"http://openebook.org/namespaces/oeb-package/1.0/\">",
        "      <dc:Contributor file-as=\"Quillory\" role=\"bkp\">Quillory</dc:Contributor>",
        "      <dc:Contributor file-as=\"Doe, Jane\" role=\"aut\">Jane Doe</dc:Contributor>",
        "      <dc:Creator file-as=\"Doe, Jane\" role=\"aut\">Jane Doe</dc:Creator>",
        "      <dc:Coverage>Here</dc:Coverage>",
        "      <dc:Date event=\"publication\">2024-03-05</dc:Date>",
        "      <dc:Description>A book.</dc:Description>",
        "      <dc:Format>text/html</dc:Format>",
        "      <dc:Type>Text.Manuscript.Novel</dc:Type>",
        "      <dc:Identifier id=\"duvoziZE\" scheme=\"Quillory\">123456789012345678901234</dc:Identifier>",
        "      <dc:Language>en-us</dc:Language>",
        "      <dc:Publisher>Jane Doe</dc:Publisher>",
        "      <dc:Rights>Copyright " + year + ", Jane Doe.</dc:Rights>",
        "      <dc:Title>Book</dc:Title>",
        "    </dc-metadata>",
        "    <x-metadata>",
        "    </x-metadata>",
        "  </metadata>",
        "  <manifest>",
        "    <item id=\"document_1\" href=\"a.htm.xhtml\" media-type=\"text/x-oeb1-document\" />",
        "    <item id=\"pagelet_1\" href=\"b.xhtml\" media-type=\"text/x-oeb1-document\" />",
        "    <item id=\"photo.jpeg\" href=\"photo.jpeg\" media-type=\"image/jpeg\" />",
        "    <item id=\"s.css\" href=\"s.css\" media-type=\"text/css\" />",
        "    <item id=\"x.xml\" href=\"x.xml\" media-type=\"text/xml\" />",
        "    <item id=\"y.gif\" href=\"y.gif\" media-type=\"image/gif\" />",
        "    <item id=\"z.png\" href=\"z.png\" media-type=\"image/png\" />",
        "  </manifest>",
        "  <spine>",
        "    <itemref idref=\"document_1\" />",
        "  </spine>",
        "  <guide>",
        "  </guide>",
        "  <tours>",
        "  </tours>",
        "</package>",
    };
    const PublicationRecord info = JaneDoeBook();
    // The false argument leaves out the table-of-contents item, which the front-matter test turns
    // on with true.
    WritePackageFile(info, g, false);
    const std::string bytes = TempDir::read(work.path() + "Book.opf");
    // The first 20 bytes are the three-byte mark plus the 17 characters of "<!DOCTYPE package".
    ASSERT_EQ(bytes.substr(0, 20), "\xEF\xBB\xBF<!DOCTYPE package");
    // Everything after the mark must equal the expected lines joined by StringList's Text.
    EXPECT_EQ(bytes.substr(3), expected.Text());
    EXPECT_TRUE(WellFormed(bytes.substr(3)));
}

// x.xml joins the spine without an ItemIds entry.
TEST(WritePackageFile, AnXmlDocumentOfTheSpineIsReferredToByItsManifestIdentifier) {
    TempDir work;
    Globals g;
    g.WorkFolder = work.path();
    g.PersonalizeEbook = false;
    PublicationRecord info = JaneDoeBook();
    info.SpineDocuments = {"a.htm.xhtml", "x.xml"};
    WritePackageFile(info, g, false);
    const std::string bytes = TempDir::read(work.path() + "Book.opf");
    EXPECT_NE(bytes.find("<item id=\"x.xml\" href=\"x.xml\" media-type=\"text/xml\" />"), std::string::npos);
    // Its itemref uses the manifest identifier, which is the file name itself, placed after
    // document_1 in spine order.
    EXPECT_NE(bytes.find("    <itemref idref=\"document_1\" />\r\n    <itemref idref=\"x.xml\" />\r\n"),
              std::string::npos);
    // No spine document may be left with an empty idref.
    EXPECT_EQ(bytes.find("idref=\"\""), std::string::npos);
}

// The two cover pictures are found by their fixed names in the work folder. The Ex Libris page
// appears because personalisation is on with a reader name, and its image because
// ExLibrisImageShown is true.
TEST(WritePackageFile, FrontMatterCoversAndSubjectsInTheirPlaces) {
    TempDir work;
    work.write("Cover Image Desktop.jpg", "d");
    work.write("Cover Image PocketPC.jpg", "p");
    Globals g;
    g.WorkFolder = work.path();
    g.PersonalizeEbook = true;
    g.ExLibrisName = "Ann Reader";  // a name of the reader's own: the page is added
    g.ExLibrisImageShown = true;
    PublicationRecord info = JaneDoeBook();
    info.Subjects = {"Fiction", "History"};
    const StringList lines = Lines(PackageFileText(info, g, true));
    // IndexOf gives a line's position, so the checks below compare relative placements rather than
    // absolute line numbers.
    const auto at = [&](const std::string& line) { return lines.IndexOf(line); };

    // Subjects follow Publisher directly, in the order the record lists them.
    EXPECT_EQ(at("      <dc:Subject>History</dc:Subject>"), at("      <dc:Subject>Fiction</dc:Subject>") + 1);
    EXPECT_EQ(at("      <dc:Subject>Fiction</dc:Subject>"), at("      <dc:Publisher>Jane Doe</dc:Publisher>") + 1);
    const int manifest = at("  <manifest>");
    const StringList front{
        "    <item id=\"Table of Contents\" href=\"toc.xhtml\" media-type=\"text/x-oeb1-document\" />",
        "    <item id=\"Cover Image Desktop\" href=\"Cover Image Desktop.jpg\" media-type=\"image/jpeg\" />",
        "    <item id=\"Cover Image Pocket PC\" href=\"Cover Image PocketPC.jpg\" media-type=\"image/jpeg\" />",
        "    <item id=\"Ex Libris\" href=\"Ex Libris.xhtml\" media-type=\"text/x-oeb1-document\" />",
        "    <item id=\"Ex Libris Image\" href=\"Ex Libris Image.jpg\" media-type=\"image/jpeg\" />",
        "    <item id=\"document_1\" href=\"a.htm.xhtml\" media-type=\"text/x-oeb1-document\" />",
    };
    // The front-matter items come straight after <manifest>, before the record's own files, in
    // this fixed order.
    for (std::size_t i = 0; i < front.Count(); ++i) EXPECT_EQ(at(front[i]), manifest + 1 + static_cast<int>(i)) << front[i];
    const int spine = at("  <spine>");
    // The spine opens with Ex Libris, then the table of contents, then the record's documents.
    EXPECT_EQ(lines[spine + 1], "    <itemref idref=\"Ex Libris\" />");
    EXPECT_EQ(lines[spine + 2], "    <itemref idref=\"Table of Contents\" />");
    EXPECT_EQ(lines[spine + 3], "    <itemref idref=\"document_1\" />");
    const int guide = at("  <guide>");
    // The guide names both covers first, then the table of contents.
    EXPECT_EQ(lines[guide + 1],
              "    <reference type=\"other.ms-thumbimage-standard\" title=\"Cover Image Desktop\" href=\"Cover Image Desktop.jpg\" />");
    EXPECT_EQ(lines[guide + 2],
              "    <reference type=\"other.ms-thumbimage\" title=\"Cover Image Pocket PC\" href=\"Cover Image PocketPC.jpg\" />");
    EXPECT_EQ(lines[guide + 3], "    <reference type=\"toc\" title=\"Table of Contents\" href=\"toc.xhtml\" />");
    EXPECT_EQ(lines[guide + 4], "  </guide>");
    // The total line count rules out any further lines beyond those checked.
    EXPECT_EQ(lines.Count(), 50u);

    // Personalised with the picture cleared: the page's item and reference, not the picture's.
    g.ExLibrisImageShown = false;
    // The image flag is cleared and the table-of-contents argument is false.
    const StringList plain = Lines(PackageFileText(info, g, false));
    // The Ex Libris page keeps its item and itemref, while the image item and the
    // table-of-contents itemref disappear.
    EXPECT_GE(plain.IndexOf("    <item id=\"Ex Libris\" href=\"Ex Libris.xhtml\" media-type=\"text/x-oeb1-document\" />"), 0);
    EXPECT_LT(plain.IndexOf("    <item id=\"Ex Libris Image\" href=\"Ex Libris Image.jpg\" media-type=\"image/jpeg\" />"), 0);
    EXPECT_GE(plain.IndexOf("    <itemref idref=\"Ex Libris\" />"), 0);
    EXPECT_LT(plain.IndexOf("    <itemref idref=\"Table of Contents\" />"), 0);
}

// The record holds markup characters, quotes, a numeric reference and references to characters
// that cannot exist, all of which must still give a package that parses.
TEST(WritePackageFile, RecordValuesAreEscapedSoThePackageStaysWellFormed) {
    TempDir work;
    Globals g;
    g.WorkFolder = work.path();
    PublicationRecord info = JaneDoeBook();
    info.Title = "Tom & Jerry <at> Caf\xE9 &#8217;s";
    info.AuthorLastName = "O\"Hara & Sons";
    info.IdentifierScheme = "x\"y";
    info.Description = "a < b > c &amp; d &#0;&#xD800;&#99999999;";
    info.ManifestFiles = {"a.htm.xhtml", "R&D.css"};
    WritePackageFile(info, g, true);
    const std::string bytes = TempDir::read(work.path() + "Book.opf");
    const std::string text = bytes.substr(3);
    EXPECT_TRUE(WellFormed(text));
    // Utf8ToAnsi turns the UTF-8 text back into single bytes. The expected lines show it writing
    // characters beyond that range as numeric references.
    const StringList lines = Lines(Utf8ToAnsi(text));
    // & < > are escaped, while the existing &#8217; reference survives to come back as itself.
    EXPECT_GE(lines.IndexOf("      <dc:Title>Tom &amp; Jerry &lt;at&gt; Caf\xE9 &#8217;s</dc:Title>"), 0);
    EXPECT_NE(text.find("Caf\xC3\xA9"), std::string::npos);  // UTF-8 in the file
    // A quote becomes &quot; inside the file-as attribute but stays literal in element text. The
    // record's last name is placed after the first name in the text and before it in file-as.
    EXPECT_GE(lines.IndexOf("      <dc:Creator file-as=\"O&quot;Hara &amp; Sons, Jane\" role=\"aut\">Jane O\"Hara &amp; "
                            "Sons</dc:Creator>"),
              0);
    // The existing &amp; is not escaped twice. &#0;, the lone surrogate &#xD800; and the
    // out-of-range reference each become the replacement character, shown here as &#65533;.
    EXPECT_GE(lines.IndexOf("      <dc:Description>a &lt; b &gt; c &amp; d &#65533;&#65533;&#65533;</dc:Description>"), 0);
    // Characters beyond Latin-1 are written as themselves.
    EXPECT_NE(text.find("Caf\xC3\xA9 \xE2\x80\x99s"), std::string::npos);
    // The escaping applies to manifest file names in both id and href.
    EXPECT_GE(lines.IndexOf("    <item id=\"R&amp;D.css\" href=\"R&amp;D.css\" media-type=\"text/css\" />"), 0);
}
