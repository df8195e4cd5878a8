/*
 * Tests the import of existing package files. ChoosePackageFile reads a package, takes its title
 * and manifest hrefs into a PublicationRecord and checks each file in the package's folder. It
 * then copies the package and every item into the work folder and reports an ImportResult with
 * Accepted and a Warning text; a refused package leaves nothing copied. Folders pairs a source and
 * a work TempDir with a Globals pointing at them, and Package builds a minimal package text around
 * raw item lines.
 */
#include <gtest/gtest.h>

#include "book/Globals.h"
#include "book/PublicationRecord.h"
#include "package/PackageFile.h"
#include "package/PackageImport.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"
#include "text/StringList.h"

using namespace quillory;
using quillory::test::TempDir;

namespace {

// Each test gets fresh temporary folders, and Globals points at them before any import runs.
struct Folders {
    TempDir source, work;
    Globals globals;
    Folders() {
        globals.SourceFolder = source.path();
        globals.WorkFolder = work.path();
    }
};

// The title and items are inserted as given, so callers supply any escaping and line breaks.
std::string Package(const std::string& title, const std::string& items) {
    return "<package>\r\n<metadata><dc-metadata>\r\n      <dc:Title>" + title +
           "</dc:Title>\r\n</dc-metadata></metadata>\r\n  <manifest>\r\n" + items + "  </manifest>\r\n</package>\r\n";
}

}  // namespace

// Personalisation is on with the picture shown, so the written package gains the front-matter
// items.
TEST(ImportPackageFile, WrittenPackageIsAcceptedWithItsTitleAndItemsReversed) {
    Folders f;
    f.globals.PersonalizeEbook = true;
    f.globals.ExLibrisName = "Ann Reader";  // a name of the reader's own: the page is added
    f.globals.ExLibrisImageShown = true;
    PublicationRecord written;
    written.Title = "Tom & Jerry: Caf\xE9 &#8217;s";
    written.PackageFileName = "book.opf";
    written.ManifestFiles = {"a.htm.xhtml", "R&D.css", "pic.jpg", "&#257;ngel.css"};
    written.ItemIds = {"a.htm.xhtml=document_1"};
    written.SpineDocuments = {"a.htm.xhtml"};
    // The package and its files lie in the source folder.
    Globals writer = f.globals;
    // The writer looks for cover pictures in its work folder, so pointing that at the source
    // folder places both the package and the desktop cover there. No Pocket PC cover is written.
    writer.WorkFolder = f.source.path();
    f.source.write("Cover Image Desktop.jpg", "jpg");
    WritePackageFile(written, writer, true);
    for (const char* name : {"toc.xhtml", "Ex Libris.xhtml", "Ex Libris Image.jpg", "a.htm.xhtml", "R&D.css", "pic.jpg"})
        f.source.write(name, "x");
    f.source.write("\xC4\x81ngel.css", "x");  // "&#257;ngel.css" as it lies on disk
    // The package names it with its real character, as the file system does.
    EXPECT_NE(TempDir::read(f.source.path() + "book.opf").find("href=\"\xC4\x81ngel.css\""), std::string::npos);

    PublicationRecord info;
    info.ManifestFiles = {"left over"};
    // info starts with a leftover entry to show that an accepted import replaces the list rather
    // than adding to it.
    const ImportResult r = ChoosePackageFile(info, f.globals, f.source.path() + "book.opf");
    EXPECT_TRUE(r.Accepted);
    EXPECT_EQ(r.Warning, "");
    // The title reads back exactly as written: & is unescaped, and the character beyond
    // single-byte range returns as &#8217;.
    EXPECT_EQ(info.Title, "Tom & Jerry: Caf\xE9 &#8217;s");
    EXPECT_EQ(info.PackageFileName, "book.opf");
    // BaseName is the package name without ".opf"; LitFileName is that base plus ".lit".
    EXPECT_EQ(info.BaseName, "book");
    EXPECT_EQ(info.LitFileName, "book.lit");
    // The list is the package's manifest order reversed. The record's files come first, last one
    // at the head, then the front-matter items, ending with toc.xhtml.
    EXPECT_EQ(info.ManifestFiles, (StringList{"&#257;ngel.css", "pic.jpg", "R&D.css", "a.htm.xhtml", "Ex Libris Image.jpg", "Ex Libris.xhtml",
                                              "Cover Image Desktop.jpg", "toc.xhtml"}));
    // The package and every item were copied into the work folder.
    EXPECT_EQ(TempDir::read(f.work.path() + "book.opf"), TempDir::read(f.source.path() + "book.opf"));
    for (const std::string& name : info.ManifestFiles) EXPECT_GT(FileSize(f.work.path() + name), 0u) << name;
}

// Every case writes a.xhtml into the source folder so that a refusal can be seen to copy nothing.
TEST(ImportPackageFile, RefusalsAndTheirMessages) {
    const std::string good = "    <item id=\"a\" href=\"a.xhtml\" media-type=\"text/x-oeb1-document\" />\r\n";
    struct Case {
        std::string name, bytes, warning;
    };
    // Each row gives a package file name, its bytes and the exact warning. Lists of refused names
    // appear in reverse manifest order, one quoted name per CRLF-ended line.
    const Case cases[] = {
        {"html.opf", Package("T", good + "    <item id=\"c\" href=\"chapter1.html\" />\r\n"),
         "The following sources are unsupported:\r\n\r\n\"chapter1.html\"\r\n"},
        // A file in a folder below the package's is taken; none above it, no whole path.
        {"paths.opf",
         Package("T", "<item id=\"x\" href=\"../up.css\" />\r\n<item id=\"y\" href=\"sub/p.png\" />\r\n"
                      "<item id=\"z\" href=\"/tmp/p.png\" />\r\n<item id=\"w\" href=\"sub\\p.png\" />\r\n"
                      "<item id=\"v\" href=\"sub/../../p.png\" />\r\n"),
         "The following sources are unsupported:\r\n\r\n\"sub/../../p.png\"\r\n\"sub\\p.png\"\r\n\"/tmp/p.png\"\r\n"
         "\"../up.css\"\r\n"},
        {"order.opf", Package("T", "<item href=\"a.xhtml\" id=\"a\" />\r\n<item id=\"b\"\r\n href=\"a.xhtml\" />\r\n"),
         "The manifest could not be found or contains no files."},
        {"none.opf", "no package at all", "The manifest could not be found or contains no files."},
        {"missing.opf",
         Package("T", good + "<item id=\"m1\" href=\"gone1.css\" />\r\n<item id=\"m2\" href=\"gone2.png\" />\r\n"),
         "The following sources listed in the manifest could\r\nnot be found in the source folder:\r\n\r\n"
         "\"gone2.png\"\r\n\"gone1.css\"\r\n"},
        {"utf16.opf", std::string("\xFF\xFE<\0p\0>\0", 8),
         "This document was saved with UTF-16 Little Endian encoding. Only ANSI and UTF-8 encoded files can be "
         "processed by the Quillory."},
        {"unmarked-utf16.opf", std::string("\0<\0p\0a\0c\0k\0a\0g\0e\0>", 16),
         "This document was saved with UTF-16 Big Endian encoding. Only ANSI and UTF-8 encoded files can be "
         "processed by the Quillory."},
    };
    // Each row runs in its own fresh folders, so no earlier import leaves files behind.
    for (const Case& c : cases) {
        Folders f;
        f.source.write("a.xhtml", "x");
        f.source.write(c.name, c.bytes);
        PublicationRecord info;
        const ImportResult r = ChoosePackageFile(info, f.globals, f.source.path() + c.name);
        EXPECT_FALSE(r.Accepted) << c.name;
        EXPECT_EQ(r.Warning, c.warning) << c.name;
        EXPECT_FALSE(std::ifstream(f.work.path() + "a.xhtml").good()) << c.name << ": nothing is collected";
    }

    Folders f;
    PublicationRecord info;
    // A package file that does not exist is refused with no warning, and so is an empty path.
    const ImportResult r = ImportPackageFile(info, f.globals, f.source.path() + "absent.opf");
    EXPECT_FALSE(r.Accepted);
    EXPECT_EQ(r.Warning, "");
    EXPECT_FALSE(ImportPackageFile(info, f.globals, "").Accepted);
}

// A package saved in a book folder names the pictures and style sheets of folders below
// it with their paths: they are imported and copied to the same places.
TEST(ImportPackageFile, FilesInFoldersBelowThePackageAreTaken) {
    Folders f;
    f.source.write("a.xhtml", "<p>a</p>");
    f.source.write("images/map.png", "\x89PNG map");
    f.source.write("css/deep/book.css", "p { margin: 0 }");
    f.source.write("book.opf", Package("T", "<item id=\"a\" href=\"a.xhtml\" />\r\n<item id=\"m\" href=\"images/map.png\" />\r\n"
                                            "<item id=\"c\" href=\"css/deep/book.css\" />\r\n"));
    PublicationRecord info;
    const ImportResult r = ChoosePackageFile(info, f.globals, f.source.path() + "book.opf");
    ASSERT_TRUE(r.Accepted) << r.Warning;
    EXPECT_EQ(info.ManifestFiles, (StringList{"css/deep/book.css", "images/map.png", "a.xhtml"}));
    EXPECT_EQ(TempDir::read(f.work.path() + "images/map.png"), "\x89PNG map");
    EXPECT_EQ(TempDir::read(f.work.path() + "css/deep/book.css"), "p { margin: 0 }");
}

// A refused import comes first, to check that it does not stop the next one.
TEST(ImportPackageFile, TitleTagInCapitalsAndAGoodPackageAfterARefusedOne) {
    Folders bad;
    bad.source.write("bad.opf", Package("Bad", "<item id=\"x\" href=\"x.htm\" />\r\n"));
    PublicationRecord info;
    EXPECT_FALSE(ChoosePackageFile(info, bad.globals, bad.source.path() + "bad.opf").Accepted);

    TempDir other;
    // Tags in capitals are found, and the items need no package or manifest element around them.
    other.write("Good.opf", "<DC:TITLE>Loud &lt;Title&gt;</DC:TITLE>\r\n<ITEM ID=\"s\" HREF=\"s.css\" />\r\n");
    other.write("s.css", "body {}");
    const ImportResult r = ChoosePackageFile(info, bad.globals, other.path() + "Good.opf");
    EXPECT_TRUE(r.Accepted) << r.Warning;
    // Choosing a package in another folder makes that folder the source folder.
    EXPECT_EQ(bad.globals.SourceFolder, other.path());
    // Entities in the title are decoded on import.
    EXPECT_EQ(info.Title, "Loud <Title>");
    // Nothing from the refused package stays in the list.
    EXPECT_EQ(info.ManifestFiles, (StringList{"s.css"}));
    EXPECT_EQ(info.BaseName, "Good");
    EXPECT_EQ(TempDir::read(bad.work.path() + "s.css"), "body {}");
}
