// The wizard end to end through its window: a new e-book made from the fixture book's
// documents and an imported package, each walked page by page with Next and published by
// the real package compiler (which encodes the book with its own LIT writer), with and
// without an EPUB copy beside it; a book whose picture is broken, which the compiler
// refuses; an assembly run that cannot write its page. The user's documents folder, the reading application and calibre's settings live in
// temporary folders; the compiler is linked into the wizard's program folder.
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "frontmatter/CoverImages.h"
#include "app/PageTest.h"
#include "platform/QtText.h"
#include "publish/Publication.h"
#include "publish/window/LogViewer.h"
#include "widgets/AboutBox.h"

using namespace quillory;
using namespace quillory::testing;

namespace {

const std::vector<std::string> kFixtureDocuments{"chapter1.htm", "chapter2.html", "epilogue.txt", "afterword.xhtml"};

// What the window showed while the publication ran (sampled by a timer that runs
// whenever the run lets the window process events).
struct RunWatch {
    int samples = 0;
    bool backOrNextEnabled = false;
    bool cancelEnabled = false;
    bool barShown = false;
    QString title;
    QString text;
    QStringList steps;  // the step texts shown, each once, in order
};

// The characters of a shown log that are drawn bold and red (line breaks left out).
QString MarkedText(const QTextEdit* log) {
    const QString text = log->toPlainText();
    QTextCursor cursor(log->document());
    QString marked;
    for (int i = 1; i <= text.size(); ++i) {
        if (text[i - 1] == '\n') continue;
        cursor.setPosition(i);  // the format of the character before the cursor
        const QTextCharFormat f = cursor.charFormat();
        if (f.fontWeight() == QFont::Bold && f.foreground().color() == QColor(255, 0, 0)) marked += text[i - 1];
    }
    return marked;
}

// Runs check on the modal window the next action opens, then closes it.
void WhenModalOpens(std::function<void(QWidget*)> check) {
    QTimer::singleShot(0, [check = std::move(check)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        check(modal);
        modal->close();
    });
}

}  // namespace

class EndToEndTest : public PublishingWindowTest {
    Q_OBJECT

    QString Title() const { return W<QLabel>("lblPageTitle")->text(); }
    QString Text(const char* label) const { return W<QLabel>(label)->text(); }

    // The fixture book's files, or another fixture folder, copied into the source folder.
    void CopyFixtures(const std::string& folder) {
        for (const std::string& name : ListFiles(folder)) QVERIFY(CopyFileReplacing(folder + name, Book(name)));
    }

    // Walks a new e-book from the Intro page to the Documents page and adds documents.
    void NewBookWith(const std::vector<std::string>& documents, bool createToc) {
        WalkToDocuments();
        std::vector<std::string> paths;
        for (const std::string& name : documents) paths.push_back(Book(name));
        AddDocuments(paths);
        QCOMPARE(static_cast<size_t>(List("lbAddDocs")->count()), documents.size());
        W<QCheckBox>("cbAddDocsCreateTOC")->setChecked(createToc);
    }

    // Next from the Ready To Publish page: the whole publication runs inside the click,
    // while the window keeps taking events. duringRun, when given, is called at every turn
    // of the event loop while the Publishing page shows, with what was watched so far.
    RunWatch PublishWithNext(const std::function<void(const RunWatch&)>& duringRun = {}) {
        RunWatch watch;
        QTimer sampler;
        sampler.setInterval(0);  // at every turn of the event loop
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            if (Page() != "publishing") return;
            ++watch.samples;
            watch.backOrNextEnabled |= Next()->isEnabled() || Back()->isEnabled();
            watch.cancelEnabled |= Button("btnCancel")->isEnabled();
            watch.barShown |= W<QProgressBar>("pbPublishing")->isVisible();
            watch.title = Title();
            watch.text = Text("lblPublishing");
            const QString step = Text("lblPublishingStep");
            if (!step.isEmpty() && (watch.steps.isEmpty() || watch.steps.back() != step)) watch.steps << step;
            if (duringRun) duringRun(watch);
        });
        sampler.start();
        if (!Next()->isEnabled()) qWarning("Next is disabled on %s", qPrintable(Page()));
        Next()->click();
        sampler.stop();
        return watch;
    }

    // The window stayed live during the run: it drew the page, offered Cancel and
    // nothing else.
    void VerifyWatchedRun(const RunWatch& watch) {
        QVERIFY2(watch.samples > 0, "the window never processed events during the run");
        QVERIFY(!watch.backOrNextEnabled);
        QVERIFY(watch.cancelEnabled);
        QVERIFY(watch.barShown);
        QCOMPARE(watch.title, QString("Publishing Ebook..."));
        QCOMPARE(watch.text, QString("Publication may take several seconds."));
        QVERIFY(form_->isVisible());
        QVERIFY(boxes_->shown.empty() || boxes_->shown.back().text.find("Cancel now") == std::string::npos);
    }

    // The Finished page's frame: Finish is enabled, and Back after a failed publication.
    void VerifyFinishedFrame() {
        QCOMPARE(Page(), QString("finished"));
        QCOMPARE(Next()->text(), QString("Finish"));
        QVERIFY(Next()->isEnabled());
        QCOMPARE(Back()->isEnabled(), Title() == "Publication Failed");
        QVERIFY(!Button("btnCancel")->isEnabled());
    }

    // Finish closes the wizard without a question; the work folder goes with it.
    void FinishClosesTheWizard() {
        const size_t boxes = boxes_->shown.size();
        Next()->click();
        QVERIFY(!form_->isVisible());
        QCOMPARE(boxes_->shown.size(), boxes);
        QVERIFY(!DirectoryExists(WorkFolder()));
    }

    // count plain-text documents "part-0001.txt"... in the source folder, enough for a run
    // that takes its time; their names in reading order.
    std::vector<std::string> ManyDocuments(int count) {
        std::vector<std::string> names;
        for (int i = 1; i <= count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "part-%04d.txt", i);
            names.push_back(name);
            std::string text;
            for (int line = 1; line <= 40; ++line)
                text += "Part " + std::to_string(i) + ", line " + std::to_string(line) + " of the long crossing.\r\n";
            WriteBook(name, text);
        }
        return names;
    }

    // The number of the document a step converts ("Converting 3 of 1000: part-0003.txt"),
    // checking that the step names it; 0 for any other step.
    static int ConvertingNumber(const QString& step, int count) {
        static const QRegularExpression converting("^Converting (\\d+) of (\\d+): part-(\\d+)\\.txt$");
        const QRegularExpressionMatch m = converting.match(step);
        if (!m.hasMatch()) return 0;
        if (m.captured(2).toInt() != count || m.captured(3).toInt() != m.captured(1).toInt()) return -1;
        return m.captured(1).toInt();
    }

    bool IsLitFile(const std::string& path) const {
        return FileExists(path) && ReadFileBytes(path).rfind("ITOLITLS", 0) == 0;
    }

private slots:
    void initTestCase() { UseFixtureReader(); }
    // A home of its own for every test: the documents folder the books are saved in,
    // and calibre's settings.
    void init() { SetUpHomeAndWindow(); }
    void cleanup() { TearDownHomeAndWindow(); }

    void aNewBookFromTheFixtureDocuments() {
        QCOMPARE(Global().DocumentsFolder, Documents());
        InstallCompiler();
        CopyFixtures(FixtureBook());
        NewBookWith(kFixtureDocuments, true);
        Next()->click();
        QCOMPARE(Page(), QString("toc"));
        QCOMPARE(List("lbTOC")->count(), 8);  // four documents and their four anchors
        Next()->click();
        QCOMPARE(Page(), QString("images"));
        chooser_->Choose({Book("ferry.jpg")});
        Button("hbImagesDesktopBrowse")->click();
        Next()->click();
        QCOMPARE(Page(), QString("publish"));
        Edit("ebExLibrisName")->setText("Ann Reader");

        const RunWatch watch = PublishWithNext();
        VerifyWatchedRun(watch);
        VerifyFinishedFrame();
        QVERIFY2(boxes_->shown.empty(), boxes_->shown.empty() ? "" : boxes_->shown.front().text.c_str());
        Picture("e2e-finished-completed");

        const std::string base = "Jane Doe - Crossing";
        QCOMPARE(Record().BaseName, base);
        QCOMPARE(Title(), QString("Publication Completed"));
        // The compiler's warning (a pagelet links to a page the book does not hold) is told.
        QCOMPARE(Text("lblPublicationFinished"),
                 QString::fromStdString("The ebook was successfully published. It can be found in the \"Documents/" +
                                        base + "\" folder. All 127 words of 6 documents are in the book.\nThe compiler reported 1 warning; the error log lists them."));
        QCOMPARE(Text("lblPublicationFinishedAction"), QString("Read \"Crossing\""));
        QVERIFY(W<QLabel>("ImageReader")->isVisible());
        QVERIFY(W<QLabel>("lblFinishedViewSources")->isVisible());
        QCOMPARE(W<QLabel>("ImageSidebar")->pixmap().toImage(), W<QLabel>("sbiPublishedRead")->pixmap().toImage());

        // The book folder: the compiled book and the sources it was made from, the
        // built-in Ex Libris picture its page shows too.
        const std::string folder = Documents() + base + "/";
        QVERIFY(IsLitFile(folder + base + ".lit"));
        for (const char* name : {"Jane Doe - Crossing.opf", "chapter1.htm.xhtml", "toc.xhtml", "Ex Libris.xhtml",
                                 "Cover Image Desktop.jpg", "book.css", kExLibrisPicture.FileName})
            QVERIFY2(FileExists(folder + name), name);
        QVERIFY(ReadFileBytes(folder + "Ex Libris.xhtml").find("<strong>Ann Reader</strong>") != std::string::npos);

        // The links: the book with its reading application, the folder, the About box.
        QTest::mouseClick(W<QLabel>("lblPublicationFinishedAction"), Qt::LeftButton);
        QTest::mouseClick(W<QLabel>("lblFinishedViewSources"), Qt::LeftButton);
        using Opened = std::pair<std::string, std::string>;
        QCOMPARE(shell_->opened, (std::vector<Opened>{{"document", folder + base + ".lit"},
                                                      {"folder", Documents() + base}}));
        QString aboutTitle;
        WhenModalOpens([&](QWidget* modal) {
            if (qobject_cast<TAboutBox*>(modal)) aboutTitle = modal->findChild<QLabel*>("lblTitle")->text();
        });
        QTest::mouseClick(W<QLabel>("lblFinishedBrindlecoeURL"), Qt::LeftButton);
        QCOMPARE(aboutTitle, QString::fromStdString(ProductTitle()));
        QCOMPARE(shell_->opened.size(), size_t(2));  // the label opens no web page itself

        // A desktop that cannot open the book or the folder: a message names each, to be
        // opened by hand.
        shell_->opens = false;
        QTest::mouseClick(W<QLabel>("lblPublicationFinishedAction"), Qt::LeftButton);
        QTest::mouseClick(W<QLabel>("lblFinishedViewSources"), Qt::LeftButton);
        QCOMPARE(shell_->opened.size(), size_t(4));
        QCOMPARE(boxes_->shown.size(), size_t(2));
        QCOMPARE(boxes_->shown[0].kind, MessageKind::Warning);
        QCOMPARE(boxes_->shown[0].text,
                 "The desktop could not open the ebook:\r\n" + folder + base +
                     ".lit\r\n\r\nNo program is set to open it, or that program could not start. Please open the "
                     "file with your ebook reader.");
        QCOMPARE(boxes_->shown[1].kind, MessageKind::Warning);
        QCOMPARE(boxes_->shown[1].text,
                 "The desktop could not open the folder:\r\n" + Documents() + base +
                     "\r\n\r\nNo file manager is set to open it, or it could not start. Please open the folder "
                     "by hand.");
        QCOMPARE(Page(), QString("finished"));

        FinishClosesTheWizard();
    }

    // Author, title, documents and style sheet beyond Latin-1, and plain text with angle
    // brackets and a stray NUL: the book folder, the package and the book carry the real
    // characters, the Finished page names the folder that exists, and calibre reads back
    // every word, the title and the author.
    // Two documents whose names differ only in letter case, listed through the window:
    // two entries of the table of contents, two pages of the book with their own words,
    // and the word proof finds every word.
    void caseTwinsAreTwoPagesOfTheBook() {
        InstallCompiler();
        WriteBook("tide.htm", "<html><head><title>Low Tide</title></head><body><p>The sand lies bare at dawn. "
                              "<a href=\"Tide.htm\">High</a></p></body></html>");
        WriteBook("Tide.htm", "<html><head><title>High Tide</title></head><body><p>Water covers the causeway at "
                              "noon. <a href=\"tide.htm\">Low</a></p></body></html>");
        Next()->click();  // source
        Next()->click();  // author
        Edit("ebAuthorFirstName")->setText("Jo");
        Edit("ebAuthorLastName")->setText("Writer");
        Edit("ebTitle")->setText("Tides");
        Next()->click();  // content
        Next()->click();  // description
        Edit("ebDescription")->setText("The sea comes and goes.");
        Edit("ebCoverage")->setText("The bay");
        Next()->click();
        QCOMPARE(Page(), QString("documents"));
        AddDocuments({Book("tide.htm"), Book("Tide.htm")});
        QVERIFY(boxes_->shown.empty());
        QCOMPARE(List("lbAddDocs")->count(), 2);
        Next()->click();  // toc
        QCOMPARE(Record().TocTitles, (StringList{"tide.htm=Low Tide", "Tide.htm=High Tide"}));
        Next()->click();  // images
        Next()->click();
        QCOMPARE(Page(), QString("publish"));
        VerifyWatchedRun(PublishWithNext());
        QVERIFY2(boxes_->shown.empty(), boxes_->shown.empty() ? "" : boxes_->shown.front().text.c_str());
        QCOMPARE(Title(), QString("Publication Completed"));
        QVERIFY2(Text("lblPublicationFinished").contains("All 14 words of 2 documents are in the book."),
                 qPrintable(Text("lblPublicationFinished")));
        const std::string folder = Documents() + "Jo Writer - Tides/";
        QVERIFY(ReadFileBytes(folder + "tide.htm-2.xhtml").find("href=\"Tide.htm.xhtml\"") != std::string::npos);
        QVERIFY(ReadFileBytes(folder + "Tide.htm.xhtml").find("href=\"tide.htm-2.xhtml\"") != std::string::npos);
    }

    void aBookWhoseNamesGoBeyondLatin1() {
        InstallCompiler();
        const std::string fixtures = std::string(QUILLORY_FIXTURES) + "/lost/";
        for (const char* name : {"gpl-lines.txt", "nul-story.txt"})
            QVERIFY(CopyFileReplacing(fixtures + name, Book(name)));
        const std::string lodz = "\xC5\x81\xC3\xB3" "d\xC5\xBA.htm";  // Łódź.htm, as it lies on disk
        WriteBook("&#321;\xF3" "d&#378;.htm", "<html><head><title>x</title>"
                  "<link rel=\"stylesheet\" href=\"\xC4\x81ngel.css\" /></head>"
                  "<body><p>Na rynku w \xC5\x81odzi stoi zegar.</p></body></html>");
        WriteBook("&#257;ngel.css", "p { margin: 0 }");

        Next()->click();  // source
        Next()->click();  // author
        Edit("ebAuthorFirstName")->setText(QString::fromUtf8("Pawe\xC5\x82"));
        Edit("ebAuthorLastName")->setText(QString::fromUtf8("\xC5\x81ukasiewicz"));
        Edit("ebTitle")->setText(QString::fromUtf8("The Licence Reader \xE2\x80\x94 GPL, Apache & Artistic"));
        Next()->click();  // content
        Next()->click();  // description
        Edit("ebDescription")->setText("Three licences, read closely.");
        Edit("ebCoverage")->setText(QString::fromUtf8("\xC5\x81\xC3\xB3" "d\xC5\xBA"));
        Next()->click();
        QCOMPARE(Page(), QString("documents"));
        AddDocuments({Book("gpl-lines.txt"), Books() + lodz, Book("nul-story.txt")});
        QCOMPARE(List("lbAddDocs")->count(), 3);
        Next()->click();  // toc
        Next()->click();  // images
        Next()->click();
        QCOMPARE(Page(), QString("publish"));
        VerifyWatchedRun(PublishWithNext());
        VerifyFinishedFrame();
        QVERIFY2(boxes_->shown.empty(), boxes_->shown.empty() ? "" : boxes_->shown.front().text.c_str());
        QCOMPARE(Title(), QString("Publication Completed"));

        const std::string base =
            "Pawe\xC5\x82 \xC5\x81ukasiewicz - The Licence Reader \xE2\x80\x94 GPL, Apache & Artistic";
        QVERIFY2(Text("lblPublicationFinished").contains(QString::fromUtf8("/" + base + "\"")),
                 qPrintable(Text("lblPublicationFinished")));
        const std::string folder = home_->path().toStdString() + "/Documents/" + base + "/";
        QVERIFY2(std::filesystem::is_directory(folder), folder.c_str());
        for (const std::string& name : {base + ".lit", base + ".opf", lodz + ".xhtml", std::string("\xC4\x81ngel.css"),
                                       std::string("gpl-lines.txt.xhtml")})
            QVERIFY2(std::filesystem::is_regular_file(folder + name), name.c_str());
        QVERIFY(ReadFileBytes(Documents() + Record().BaseName + "/" + Record().LitFileName).rfind("ITOLITLS", 0) == 0);

        // calibre reads the book back whole.
        const QString lit = QString::fromStdString(folder + base + ".lit");
        const QString txt = QString::fromStdString(home_->path().toStdString() + "/book.txt");
        QProcess convert;
        convert.start("ebook-convert", {lit, txt});
        QVERIFY(convert.waitForFinished(300000));
        QCOMPARE(convert.exitCode(), 0);
        QFile out(txt);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QString words = QString::fromUtf8(out.readAll()).simplified();
        for (const char* said : {"<https://fsf.org/>", "Copyright (C) <year> <name of author>", "<program>",
                                 "If 3 > 2 and 1 < 2, the bold words stay bold,", "ferry that crossed the bay",
                                 "nobody ever missed a single crossing", "Na rynku w \xC5\x81odzi stoi zegar."})
            QVERIFY2(words.contains(QString::fromUtf8(said)), said);
        QProcess meta;
        meta.start("ebook-meta", {lit});
        QVERIFY(meta.waitForFinished(300000));
        const QString info = QString::fromUtf8(meta.readAllStandardOutput());
        QVERIFY2(info.contains(QString::fromUtf8("The Licence Reader \xE2\x80\x94 GPL, Apache & Artistic")), qPrintable(info));
        QVERIFY2(info.contains(QString::fromUtf8("Pawe\xC5\x82 \xC5\x81ukasiewicz")), qPrintable(info));
        FinishClosesTheWizard();
    }

    void anImportedPackage() {
        InstallCompiler();
        CopyFixtures(std::string(QUILLORY_FIXTURES) + "/kestrune/tiny/");
        Next()->click();
        QCOMPARE(Page(), QString("source"));
        W<QRadioButton>("rbSourceOPF")->setChecked(true);
        chooser_->Choose({Book("Tiny Book.opf")});
        Button("btnSourceOPFBrowse")->click();
        QVERIFY2(boxes_->shown.empty(), boxes_->shown.empty() ? "" : boxes_->shown.front().text.c_str());
        Next()->click();
        QCOMPARE(Page(), QString("publish"));
        QVERIFY(!W<QCheckBox>("cbPublishPersonalize")->isVisible());

        VerifyWatchedRun(PublishWithNext());
        VerifyFinishedFrame();
        QCOMPARE(Title(), QString("Publication Completed"));
        const std::string folder = Documents() + Record().BaseName + "/";
        QVERIFY(IsLitFile(folder + Record().LitFileName));
        QVERIFY(FileExists(folder + "Tiny Book.opf"));
        FinishClosesTheWizard();
    }

    // The switch on the Ready To Publish page, for a new e-book and an imported package:
    // ticked, "<file name>.epub" lies beside the book and the Finished text says so;
    // unticked, there is no copy and the text is the plain one.
    void anEpubCopyBesideTheBook_data() {
        QTest::addColumn<bool>("package");
        QTest::addColumn<bool>("ticked");
        QTest::addRow("new e-book, ticked") << false << true;
        QTest::addRow("new e-book, not ticked") << false << false;
        QTest::addRow("imported package, ticked") << true << true;
    }
    void anEpubCopyBesideTheBook() {
        QFETCH(bool, package);
        QFETCH(bool, ticked);
        InstallCompiler();
        if (package) {
            CopyFixtures(std::string(QUILLORY_FIXTURES) + "/kestrune/tiny/");
            Next()->click();
            W<QRadioButton>("rbSourceOPF")->setChecked(true);
            chooser_->Choose({Book("Tiny Book.opf")});
            Button("btnSourceOPFBrowse")->click();
            Next()->click();
        } else {
            CopyFixtures(FixtureBook());
            NewBookWith({"chapter1.htm", "epilogue.txt"}, true);
            Next()->click();  // toc
            Next()->click();  // images
            Next()->click();
        }
        QCOMPARE(Page(), QString("publish"));
        auto* box = W<QCheckBox>("cbPublishEpub");
        QVERIFY(box->isVisible());
        QVERIFY(!box->isChecked());
        if (ticked) box->click();
        Picture(package ? "e2e-publish-package-epub" : ticked ? "e2e-publish-epub" : "e2e-publish-no-epub");

        VerifyWatchedRun(PublishWithNext());
        VerifyFinishedFrame();
        QVERIFY2(boxes_->shown.empty(), boxes_->shown.empty() ? "" : boxes_->shown.front().text.c_str());
        if (ticked) Picture(package ? "e2e-finished-package-epub" : "e2e-finished-epub");
        QCOMPARE(Title(), QString("Publication Completed"));
        const std::string base = Record().BaseName;
        const std::string folder = Documents() + base + "/";
        QVERIFY(IsLitFile(folder + base + ".lit"));
        const std::string published =
            "The ebook was successfully published. It can be found in the \"Documents/" + base + "\" folder.";
        // The new book's pagelet links to a page the book does not hold: one warning, told.
        const std::string notes = package ? "" : "\nThe compiler reported 1 warning; the error log lists them.";
        const std::string epub = folder + base + ".epub";
        // The word proof's sentence ends the text.
        const std::string words = package ? "All 34 words of 4 documents are in the book"
                                          : "All 123 words of 5 documents are in the book";
        if (ticked) {
            QCOMPARE(Text("lblPublicationFinished"),
                     QString::fromStdString(published + " " + kEpubSavedText + " " + words + " and its EPUB copy." + notes));
            QVERIFY2(FileExists(epub), epub.c_str());
            // A zip whose first entry is the stored "mimetype", as an EPUB must begin.
            const std::string bytes = ReadFileBytes(epub);
            QCOMPARE(bytes.substr(0, 4), std::string("PK\x03\x04"));
            QCOMPARE(bytes.substr(30, 8), std::string("mimetype"));
        } else {
            QCOMPARE(Text("lblPublicationFinished"), QString::fromStdString(published + " " + words + "." + notes));
            QVERIFY(!FileExists(epub));
        }
        FinishClosesTheWizard();
    }

    void aBrokenPictureFailsThePublicationAndTheLogShowsWhy() {
        InstallCompiler();
        CopyFixtures(std::string(QUILLORY_FIXTURES) + "/e2e/broken/");
        NewBookWith({"opening.html", "plates.html"}, false);
        Next()->click();
        QCOMPARE(Page(), QString("images"));
        Next()->click();
        QCOMPARE(Page(), QString("publish"));

        VerifyWatchedRun(PublishWithNext());
        VerifyFinishedFrame();
        Picture("e2e-finished-failed");
        QCOMPARE(Title(), QString("Publication Failed"));
        QCOMPARE(Text("lblPublicationFinished"), QString(kCompilationFailedText));
        QCOMPARE(Text("lblPublicationFinishedAction"), QString("View error log"));
        QVERIFY(!W<QLabel>("ImageReader")->isVisible());
        QCOMPARE(W<QLabel>("ImageSidebar")->pixmap().toImage(), W<QLabel>("sbiPublicationFailed")->pixmap().toImage());
        // Nothing is saved, the sources neither: a failed publication leaves the book
        // folder as it was (here: not there).
        const std::string folder = Documents() + Record().BaseName + "/";
        QVERIFY(!FileExists(folder + Record().PackageFileName));
        QVERIFY(!FileExists(folder + Record().LitFileName));
        QVERIFY(!DirectoryExists(folder));

        // The action link opens the log viewer with the first error marked.
        QString marked, shown;
        WhenModalOpens([&](QWidget* modal) {
            if (!qobject_cast<TViewLog*>(modal)) return;
            const auto* log = modal->findChild<QTextEdit*>("Log");
            marked = MarkedText(log);
            shown = log->toPlainText();
        });
        QTest::mouseClick(W<QLabel>("lblPublicationFinishedAction"), Qt::LeftButton);
        QVERIFY2(shown.startsWith("[ERROR_"), qPrintable(shown.left(200)));
        QVERIFY2(marked.startsWith("ERROR: "), qPrintable(marked));
        QVERIFY2(marked.contains("plate.jpg"), qPrintable(marked));
        QVERIFY(shell_->opened.empty());

        // With the log gone, the viewer shows the run's own copy of it.
        QVERIFY(DeleteFileAt(ProgramFolder() + kCompilerLogName));
        shown.clear();
        WhenModalOpens([&](QWidget* modal) {
            if (qobject_cast<TViewLog*>(modal)) shown = modal->findChild<QTextEdit*>("Log")->toPlainText();
        });
        QTest::mouseClick(W<QLabel>("lblPublicationFinishedAction"), Qt::LeftButton);
        QVERIFY2(shown.contains("plate.jpg"), qPrintable(shown.left(200)));
        FinishClosesTheWizard();
    }

    void aDocumentGoneBeforePublishingIsNamed() {
        // No compiler is needed: the assembly stops before the package is written.
        CopyFixtures(FixtureBook());
        NewBookWith({"chapter1.htm", "epilogue.txt"}, true);
        Next()->click();  // toc
        QVERIFY(DeleteFileAt(Book("epilogue.txt")));  // deleted after the Documents page
        Next()->click();  // images
        Next()->click();
        QCOMPARE(Page(), QString("publish"));

        VerifyWatchedRun(PublishWithNext());
        VerifyFinishedFrame();
        QCOMPARE(Title(), QString("Publication Failed"));
        QCOMPARE(boxes_->shown.size(), size_t(1));
        const std::string error = boxes_->shown[0].text;
        QVERIFY2(error.find("The document \"epilogue.txt\" was not found in the folder \"" + Books() + "\"") !=
                     std::string::npos,
                 error.c_str());
        QVERIFY(Text("lblPublicationFinished").contains(ToDisplayText(error)));
        QVERIFY(!FileExists(WorkFolder() + Record().PackageFileName));
        QVERIFY(!DirectoryExists(Documents() + Record().BaseName));
        FinishClosesTheWizard();
    }

    void aFailedPublicationGoesBackWithEverythingKept() {
        // Four documents from one folder, a page from another (the wizard warns that the
        // four will not be found there), and that page removed again.
        CopyFixtures(FixtureBook());
        NewBookWith(kFixtureDocuments, true);
        const std::string other = Folder() + "other/";
        QVERIFY(CreateFolder(other));
        WriteFileBytes(other + "extra.htm", "<html><body><p>Extra</p></body></html>");
        AddDocuments({other + "extra.htm"});
        QCOMPARE(boxes_->shown.size(), size_t(1));
        List("lbAddDocs")->setCurrentRow(4);
        Button("hbAddDocsRemove")->click();
        QCOMPARE(List("lbAddDocs")->count(), 4);

        // The page does not go on while listed documents are missing, and names them.
        Next()->click();
        QCOMPARE(Page(), QString("documents"));
        QCOMPARE(boxes_->shown.size(), size_t(2));
        QCOMPARE(boxes_->shown[1].text,
                 "The documents \"chapter1.htm\", \"chapter2.html\", \"epilogue.txt\", \"afterword.xhtml\" were "
                 "not found in the folder \"" + other + "\". Add them again from the folder where they lie now; "
                 "all documents of an ebook come from one folder.");
        // Added again from their own folder, they are found.
        std::vector<std::string> paths;
        for (const std::string& name : kFixtureDocuments) paths.push_back(Book(name));
        AddDocuments(paths);
        QCOMPARE(List("lbAddDocs")->count(), 4);
        Next()->click();  // toc
        Next()->click();  // images
        Next()->click();
        QCOMPARE(Page(), QString("publish"));
        Edit("ebExLibrisName")->setText("Ann Reader");

        // No compiler beside the wizard: the publication fails, and Back returns to Ready
        // To Publish with everything kept.
        const size_t boxesBefore = boxes_->shown.size();
        VerifyWatchedRun(PublishWithNext());
        VerifyFinishedFrame();
        QCOMPARE(Title(), QString("Publication Failed"));
        Back()->click();
        QCOMPARE(Page(), QString("publish"));
        QCOMPARE(Title(), QString("Ready To Publish"));
        QCOMPARE(Next()->text(), QString("Next"));
        QCOMPARE(Edit("ebExLibrisName")->text(), QString("Ann Reader"));
        QCOMPARE(Record().Title, std::string("Crossing"));
        // The record as the pages left it, not as the run renamed it.
        QCOMPARE(std::vector<std::string>(Record().SpineDocuments.begin(), Record().SpineDocuments.end()),
                 kFixtureDocuments);

        // With the compiler installed, one Next publishes the book.
        InstallCompiler();
        VerifyWatchedRun(PublishWithNext());
        VerifyFinishedFrame();
        QCOMPARE(Title(), QString("Publication Completed"));
        QVERIFY(IsLitFile(Documents() + Record().BaseName + "/" + Record().LitFileName));
        QCOMPARE(boxes_->shown.size(), boxesBefore);
        FinishClosesTheWizard();
    }

    // A run of many documents, long enough to follow: the page names each document as it
    // is converted; Cancel asks, and Yes stops the run. Nothing reaches the documents
    // folder, the work folder holds again only the cover chosen on the Images page, and
    // the wizard is back on Ready To Publish with everything kept: the next Next publishes.
    void cancelStopsALongRunAndKeepsEverything() {
        InstallCompiler();
        CopyFixtures(FixtureBook());
        const int count = 1000;
        NewBookWith(ManyDocuments(count), false);
        Next()->click();  // images
        chooser_->Choose({Book("ferry.jpg")});
        Button("hbImagesDesktopBrowse")->click();
        Next()->click();
        QCOMPARE(Page(), QString("publish"));
        Edit("ebExLibrisName")->setText("Ann Reader");
        const std::string cover = ReadFileBytes(WorkFolder() + kDesktopCoverPicture.FileName);
        const StringList spineBefore = Record().SpineDocuments;
        const size_t asked = boxes_->shown.size();  // the note on unticking the table of contents

        int cancelledAt = 0, barAtCancel = 0;
        bool stoppingShown = false;
        const RunWatch watch = PublishWithNext([&](const RunWatch& w) {
            if (cancelledAt != 0 || w.steps.isEmpty()) return;
            if (ConvertingNumber(w.steps.back(), count) < 3) return;
            Picture("e2e-publishing-converting");
            cancelledAt = ConvertingNumber(Text("lblPublishingStep"), count);
            barAtCancel = W<QProgressBar>("pbPublishing")->value();
            Button("btnCancel")->click();  // the question is answered Yes
            stoppingShown = Text("lblPublishingStep") == "Stopping..." && !Button("btnCancel")->isEnabled();
        });
        VerifyWatchedRun(watch);
        QVERIFY2(cancelledAt >= 3, qPrintable(watch.steps.join(" | ")));
        QCOMPARE(barAtCancel, cancelledAt);
        // Each step named its document; the run stopped before the compiler.
        for (const QString& step : watch.steps)
            QVERIFY2(ConvertingNumber(step, count) > 0 || step == "Collecting the documents and the files they link to" ||
                         step == "Stopping...",
                     qPrintable(step));
        QVERIFY(stoppingShown);
        QCOMPARE(boxes_->shown.size(), asked + 1);
        const ShownMessage& question = boxes_->shown.back();
        QCOMPARE(question.text, std::string("Stop the publication? Nothing will be saved, and the wizard goes back to "
                                            "Ready To Publish with everything you entered."));
        QCOMPARE(question.kind, MessageKind::Confirmation);
        QCOMPARE(question.buttons, MessageButtons::YesNo);

        QCOMPARE(Page(), QString("publish"));
        QCOMPARE(Title(), QString("Ready To Publish"));
        QVERIFY(Next()->isEnabled() && Back()->isEnabled() && Button("btnCancel")->isEnabled());
        QCOMPARE(Edit("ebExLibrisName")->text(), QString("Ann Reader"));
        QCOMPARE(List("lbAddDocs")->count(), count);
        QCOMPARE(Record().Title, std::string("Crossing"));
        QCOMPARE(Record().SpineDocuments, spineBefore);
        QVERIFY(QDir(QString::fromStdString(Documents())).isEmpty());
        const QStringList left = QDir(QString::fromStdString(WorkFolder()))
                                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList{kDesktopCoverPicture.FileName});
        QVERIFY(ReadFileBytes(WorkFolder() + kDesktopCoverPicture.FileName) == cover);

        // Published again from there, the book is whole.
        const RunWatch again = PublishWithNext();
        VerifyWatchedRun(again);
        VerifyFinishedFrame();
        QCOMPARE(Title(), QString("Publication Completed"));
        QVERIFY(again.steps.contains("Compiling the ebook"));
        QVERIFY(IsLitFile(Documents() + Record().BaseName + "/" + Record().LitFileName));
        QVERIFY2(Text("lblPublicationFinished").contains("of 1,000 documents are in the book."),
                 qPrintable(Text("lblPublicationFinished")));
        QCOMPARE(boxes_->shown.size(), asked + 1);
        FinishClosesTheWizard();
    }

    // Closing the window while the run works asks the close question: No lets the run go
    // on, Yes stops it and the window closes with the work folder removed, no book saved.
    void closingTheWindowDuringARunAsksThenStops() {
        InstallCompiler();
        const int count = 1000;
        NewBookWith(ManyDocuments(count), false);
        Next()->click();  // images
        Next()->click();
        QCOMPARE(Page(), QString("publish"));

        const size_t asked = boxes_->shown.size();  // the note on unticking the table of contents
        boxes_->Answer(MessageAnswer::No);
        boxes_->Answer(MessageAnswer::Yes);
        int firstAt = 0, secondAt = 0;
        PublishWithNext([&](const RunWatch& w) {
            if (secondAt != 0 || w.steps.isEmpty()) return;
            const int number = ConvertingNumber(w.steps.back(), count);
            if (firstAt == 0 && number >= 3) {
                firstAt = number;
                form_->close();  // No: the run goes on
                QVERIFY(form_->isVisible());
            } else if (firstAt != 0 && number >= firstAt + 5) {
                secondAt = number;
                form_->close();  // Yes: it stops, then the window closes
            }
        });
        QVERIFY(secondAt > firstAt);
        QVERIFY(!form_->isVisible());
        QCOMPARE(boxes_->shown.size(), asked + 2);
        for (size_t i = asked; i < boxes_->shown.size(); ++i)
            QCOMPARE(boxes_->shown[i].text, std::string("The ebook has not been published. Cancel now and lose all data?"));
        QVERIFY(!DirectoryExists(WorkFolder()));
        QVERIFY(QDir(QString::fromStdString(Documents())).isEmpty());
    }

    // What a failed run made stays out of the next one: after the failure the work folder
    // holds again only what the pages put there, so covers the run made with the title are
    // made again with the title the author corrects after going back.
    void aFailedRunLeavesNothingForTheNextOne() {
        CopyFixtures(FixtureBook());
        NewBookWith(kFixtureDocuments, false);
        Next()->click();  // images
        Next()->click();
        QCOMPARE(Page(), QString("publish"));
        VerifyWatchedRun(PublishWithNext());  // no compiler beside the wizard: it fails
        QCOMPARE(Title(), QString("Publication Failed"));
        QVERIFY(QDir(QString::fromStdString(WorkFolder())).isEmpty());

        Back()->click();  // publish
        while (Page() != "author") Back()->click();
        Edit("ebTitle")->setText("The Crossing");
        while (Page() != "publish") Next()->click();
        InstallCompiler();
        VerifyWatchedRun(PublishWithNext());
        QCOMPARE(Title(), QString("Publication Completed"));
        const std::string folder = Documents() + Record().BaseName + "/";
        QVERIFY(IsLitFile(folder + Record().LitFileName));
        // The cover as the run makes it (on a thread of its own, as the run does).
        std::string expected;
        const int quality = Global().JpegQuality;
        std::thread([&expected, quality] {
            expected = TitleCoverJpeg("The Crossing", "Jane Doe", kDesktopCoverPicture.Width, kDesktopCoverPicture.Height,
                                      kWhite, quality, WindowCoverLettering());
        }).join();
        QVERIFY(ReadFileBytes(folder + kDesktopCoverPicture.FileName) == expected);
        FinishClosesTheWizard();
    }

    void anAssemblyThatCannotWriteEndsOnTheFinishedPage() {
        // No compiler is needed: the run ends before it. A folder in the way of the
        // table-of-contents page makes the assembly fail.
        CopyFixtures(FixtureBook());
        NewBookWith({"chapter1.htm"}, true);
        Next()->click();
        Next()->click();
        Next()->click();
        QCOMPARE(Page(), QString("publish"));
        QVERIFY(CreateFolder(WorkFolder() + "toc.xhtml"));

        VerifyWatchedRun(PublishWithNext());
        VerifyFinishedFrame();
        Picture("e2e-finished-assembly-failed");
        QCOMPARE(boxes_->shown.size(), size_t(1));
        QCOMPARE(boxes_->shown[0].kind, MessageKind::Error);
        const std::string error = boxes_->shown[0].text;
        QVERIFY2(error.find("toc.xhtml") != std::string::npos, error.c_str());
        QCOMPARE(Title(), QString("Publication Failed"));
        QVERIFY(Text("lblPublicationFinished").contains(ToDisplayText(error)));
        // Nothing to read, no log of this run, no book folder.
        QVERIFY(!W<QLabel>("lblPublicationFinishedAction")->isVisible());
        QVERIFY(!W<QLabel>("lblFinishedViewSources")->isVisible());
        QVERIFY(!W<QLabel>("ImageReader")->isVisible());
        QVERIFY(!DirectoryExists(Documents() + Record().BaseName));
        // The failed run left nothing in the work folder, the folder in the way included.
        QVERIFY(QDir(QString::fromStdString(WorkFolder())).isEmpty());
        FinishClosesTheWizard();
    }
};

QTEST_MAIN(EndToEndTest)
#include "EndToEndTest.moc"
