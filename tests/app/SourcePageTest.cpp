// The Source page's package option: Browse imports the chosen package file into the
// work folder, refused packages say why, and Next waits for an accepted import.
#include "PageTest.h"

using namespace quillory;
using namespace quillory::testing;

namespace {

const char* const kTinyBook = "Tiny Book.opf";

// A package file in the style the wizard writes, with the given manifest lines.
std::string PackageText(const std::string& manifestLines) {
    return "<?xml version=\"1.0\"?>\r\n<package unique-identifier=\"id\">\r\n<metadata><dc-metadata>\r\n"
           "<dc:title>Small Book</dc:title>\r\n</dc-metadata></metadata>\r\n<manifest>\r\n" +
           manifestLines + "</manifest>\r\n</package>\r\n";
}

std::string Item(const std::string& href) {
    return "<item id=\"" + href + "\" href=\"" + href + "\" media-type=\"text/x-oeb1-document\" />\r\n";
}

}  // namespace

class SourcePageTest : public PageTest {
    Q_OBJECT

    // The fixture package of the compiler's tests, copied into a folder of its own.
    std::string CopyTinyBook(const std::string& folder) {
        if (!DirectoryExists(folder)) CreateFolder(folder);
        const std::string from = std::string(QUILLORY_FIXTURES) + "/kestrune/tiny/";
        for (const std::string& name : ListFiles(from)) CopyFileReplacing(from + name, folder + name);
        return folder + kTinyBook;
    }

    void ToPackageOption() {
        Next()->click();
        QCOMPARE(Page(), QString("source"));
        W<QRadioButton>("rbSourceOPF")->click();
        QVERIFY(Edit("ebSourceOPF")->isEnabled());
        QVERIFY(Button("btnSourceOPFBrowse")->isEnabled());
    }

    void Browse(const std::string& path) {
        chooser_->Choose({path});
        Button("btnSourceOPFBrowse")->click();
    }

private slots:
    void init() { SetUpWindow(); }
    void cleanup() { TearDownWindow(); }

    void acceptedPackage() {
        const std::string package = CopyTinyBook(Folder() + "tiny/");
        ToPackageOption();
        QVERIFY(!Next()->isEnabled());
        const std::string startFolder = Global().SourceFolder;
        Browse(package);
        QVERIFY(boxes_->shown.empty());

        const OpenFileRequest& asked = chooser_->asked.at(0);
        QVERIFY(!asked.multiSelect);
        QCOMPARE(asked.nameFilters, std::vector<std::string>{"Open Ebook Package file (*.opf)"});
        QCOMPARE(asked.initialDir, startFolder);

        QCOMPARE(Global().SourceFolder, Folder() + "tiny/");
        QCOMPARE(Edit("ebSourceOPF")->text().toStdString(), package);
        QCOMPARE(Record().PackageFileName, std::string(kTinyBook));
        QCOMPARE(Record().BaseName, std::string("Tiny Book"));
        QCOMPARE(Record().LitFileName, std::string("Tiny Book.lit"));
        QCOMPARE(Record().Title, std::string("Stormy Nights & Days"));
        QCOMPARE(Record().ManifestFiles,
                 (StringList{"style.css", "chapter one.htm.xhtml", "b.xhtml", "Ex Libris.xhtml", "Cover Image Desktop.jpg",
                             "toc.xhtml"}));
        // The package and all its files are in the work folder.
        for (const std::string& name : Record().ManifestFiles) QVERIFY2(FileExists(WorkFolder() + name), name.c_str());
        QVERIFY(FileExists(WorkFolder() + kTinyBook));
        QVERIFY(Next()->isEnabled());
        Picture("source-package-imported");

        // Next leads straight to Ready To Publish, Back returns with Next still enabled.
        Next()->click();
        QCOMPARE(Page(), QString("publish"));
        Back()->click();
        QCOMPARE(Page(), QString("source"));
        QVERIFY(Next()->isEnabled());
        // An edited path is no longer the imported package; putting it back is.
        Edit("ebSourceOPF")->setText(QString::fromStdString(package + "x"));
        QVERIFY(!Next()->isEnabled());
        Edit("ebSourceOPF")->setText(QString::fromStdString(package));
        QVERIFY(Next()->isEnabled());
    }

    void refusedPackage_data() {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QStringList>("files");  // made beside the package
        QTest::addColumn<QString>("message");
        QTest::newRow("HTML page in the manifest")
            << QByteArray::fromStdString(PackageText(Item("a.xhtml") + Item("chapter1.html")))
            << QStringList{"a.xhtml", "chapter1.html"}
            << "The following sources are unsupported:\r\n\r\n\"chapter1.html\"\r\n";
        QTest::newRow("entry outside the package's folder")
            << QByteArray::fromStdString(PackageText(Item("../a.xhtml"))) << QStringList{}
            << "The following sources are unsupported:\r\n\r\n\"../a.xhtml\"\r\n";
        QTest::newRow("two missing files, the later one first")
            << QByteArray::fromStdString(PackageText(Item("gone1.xhtml") + Item("a.xhtml") + Item("gone2.css")))
            << QStringList{"a.xhtml"}
            << "The following sources listed in the manifest could\r\nnot be found in the source folder:\r\n\r\n"
               "\"gone2.css\"\r\n\"gone1.xhtml\"\r\n";
        QTest::newRow("items written href first")
            << QByteArray::fromStdString(PackageText("<item href=\"a.xhtml\" id=\"a\" />\r\n")) << QStringList{"a.xhtml"}
            << "The manifest could not be found or contains no files.";
        QTest::newRow("UTF-16 package file")
            << QByteArray::fromStdString(kUtf16LeMark + std::string("<\0p\0>\0", 6)) << QStringList{}
            << "This document was saved with UTF-16 Little Endian encoding. Only ANSI and UTF-8 encoded files can "
               "be processed by the Quillory.";
    }
    void refusedPackage() {
        QFETCH(QByteArray, package);
        QFETCH(QStringList, files);
        QFETCH(QString, message);
        const std::string good = CopyTinyBook(Folder() + "tiny/");
        const std::string bad = Book("book.opf");
        WriteFileBytes(bad, package.toStdString());
        for (const QString& f : files) WriteBook(f.toStdString(), "<html/>");

        ToPackageOption();
        Browse(good);
        QVERIFY(Next()->isEnabled());

        Browse(bad);
        QCOMPARE(Shown(), std::vector<std::string>{message.toStdString()});
        QCOMPARE(boxes_->shown[0].kind, MessageKind::Warning);
        QCOMPARE(boxes_->shown[0].buttons, MessageButtons::Ok);
        // The edit keeps the last accepted package, but the record now holds the refused
        // one as far as it was read: nothing may be published until a package is accepted.
        QCOMPARE(Edit("ebSourceOPF")->text().toStdString(), good);
        QCOMPARE(Global().SourceFolder, Books());
        QVERIFY(!Next()->isEnabled());
        Picture("source-package-refused");

        // The good package again (the edit already shows its path): accepted, Next again.
        Browse(good);
        QCOMPARE(boxes_->shown.size(), std::size_t(1));
        QCOMPARE(Record().PackageFileName, std::string(kTinyBook));
        QCOMPARE(Record().ManifestFiles.Count(), std::size_t(6));
        QVERIFY(Next()->isEnabled());
    }

    void cancelAndUnreadableNamesChangeNothing() {
        const std::string good = CopyTinyBook(Folder() + "tiny/");
        ToPackageOption();
        Browse(good);
        const std::string folder = Global().SourceFolder;

        chooser_->CancelNext();
        Button("btnSourceOPFBrowse")->click();
        QVERIFY(boxes_->shown.empty());
        QVERIFY(Next()->isEnabled());

        // A name that is not UTF-8 cannot be mapped: the dialog refuses it with an error.
        Browse(Folder() + "\xFFstanbul.opf");
        QCOMPARE(boxes_->shown.size(), std::size_t(1));
        QCOMPARE(boxes_->shown[0].kind, MessageKind::Error);
        QVERIFY(Next()->isEnabled());
        QCOMPARE(Global().SourceFolder, folder);
        QCOMPARE(Edit("ebSourceOPF")->text().toStdString(), good);

        // A package that vanished after the dialog is refused without a word.
        Browse(Folder() + "gone.opf");
        QCOMPARE(boxes_->shown.size(), std::size_t(1));
        QVERIFY(!Next()->isEnabled());
    }

    void typedPathImportsNothing() {
        ToPackageOption();
        QTest::keyClicks(Edit("ebSourceOPF"), QString::fromStdString(Folder() + "tiny/Tiny Book.opf"));
        QVERIFY(!Next()->isEnabled());
        QVERIFY(Record().PackageFileName.empty());
        QVERIFY(chooser_->asked.empty());
        // The new e-book option enables Next again.
        W<QRadioButton>("rbSourceNew")->click();
        QVERIFY(Next()->isEnabled());
        W<QRadioButton>("rbSourceOPF")->click();
        QVERIFY(!Next()->isEnabled());
    }

    void browseKeepsTitleAndExtensionOfAnEarlierAdd() {
        const std::string good = CopyTinyBook(Folder() + "tiny/");
        WalkToDocuments();
        WriteBook("one.htm", "<p>one</p>");
        AddDocuments({Book("one.htm")});
        for (int i = 0; i < 4; ++i) Back()->click();
        QCOMPARE(Page(), QString("source"));
        W<QRadioButton>("rbSourceOPF")->click();
        Browse(good);
        const OpenFileRequest& asked = chooser_->asked.at(1);
        QCOMPARE(asked.title, std::string("Open Documents"));
        QCOMPARE(asked.defaultExt, std::string());  // the Add takes typed names as they are
        QVERIFY(!asked.multiSelect);
        QCOMPARE(asked.initialDir, Books());
        QCOMPARE(asked.fileName, Book("one.htm"));
        QVERIFY(Next()->isEnabled());
    }
};

QTEST_MAIN(SourcePageTest)
#include "SourcePageTest.moc"
