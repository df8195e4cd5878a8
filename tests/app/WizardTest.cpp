// The wizard window: start-up and the settings file, the page graph, the page entries,
// the metadata pages and their captures, the info page, the close question.
#include <QtTest>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <memory>

#include "book/Config.h"
#include "book/Globals.h"
#include "app/PageTest.h"
#include "app/PlatformDoubles.h"
#include "app/WizardWindow.h"
#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

using namespace quillory;
using quillory::testing::PageTest;

namespace {

// The exact text of the confirmation shown when Cancel, Escape or closing the window is asked to
// leave a page that holds data; closeQuestion and keyboard compare it byte for byte, so any change
// to its wording or punctuation breaks those tests.
const char* const kCloseQuestion = "The ebook has not been published. Cancel now and lose all data?";
// Uses "\r\n" line breaks, including a blank line before the Yes/No hint; pageGraph compares it
// byte for byte with the Information box shown when Back leaves the Table of Contents page, so the
// window's line ends must match these exactly.
const char* const kTocQuestion =
    "Returning to the Documents page will reset all Table\r\nof Contents titles and descriptions. "
    "\r\n\r\nClick \"Yes\" to continue. Click \"No\" to cancel.";

// Builds a path under the compile-time fixtures folder's "app" subfolder: for example,
// Fixture("languages.txt") gives "<fixtures>/app/languages.txt".
std::string Fixture(const char* name) { return std::string(QUILLORY_FIXTURES) + "/app/" + name; }

// Returns an empty list when the file cannot be opened, so a missing fixture makes the comparison
// against it fail rather than crash the run.
QStringList FixtureLines(const char* name) {
    QFile f(QString::fromStdString(Fixture(name)));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // The text is split on '\n' only, so any '\r' stays at the end of its line and would not match
    // a combo box text.
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    // Drops just the one empty piece left after a final newline: "a\nb\n" gives {"a", "b"}, while
    // an empty line in the middle stays in the list.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

// The exact bytes expected after a first start or after a damaged file: the eight keys in fixed
// alphabetical order, CRLF line ends, an empty ExLibrisDate, and SourcePath set to the folder
// passed in.
std::string DefaultSettings(const std::string& sourcePath) {
    return "ChapterHeading=Chapter #:\r\nExLibrisCaption=From the library of\r\nExLibrisDate=\r\n"
           "ExLibrisLocation=City, State/Province  Country\r\nExLibrisName=enter your name here\r\n"
           "PersonalizeEbook=True\r\nSaveEpubCopy=False\r\nSourcePath=" + sourcePath + "\r\n";
}

}  // namespace

// Each private slot is one test: Qt Test calls init before it and cleanup after it, and a slot
// with a "_data" twin runs once per row of that twin. The members form_, boxes_ and shell_ come
// from PageTest; boxes_->shown records every message box the window has shown, and shell_->opened
// records every target it has asked to open.
class WizardTest : public PageTest {
    Q_OBJECT

    // Starts the window and brings it to the named page: walked there with Next, or, for
    // the Finished page, entered directly.
    WizardWindow& StartOn(const QString& page) {
        // "intro" needs no step because a started window always opens there.
        WizardWindow& form = StartWindow();
        // The Finished page is shown directly, so the publication that a walk through the Publish
        // page would run never happens.
        if (page == "finished")
            form.ShowPage("finished");
        else if (page != "intro")
            WalkNewTo(page);
        return form;
    }

    // These are the three fields the Author page needs before it enables Next; the file name in
    // ebFN fills itself from them, as fileNameFollowsTheNames shows.
    void FillAuthor() {
        Edit("ebAuthorFirstName")->setText("Jane");
        Edit("ebAuthorLastName")->setText("Doe");
        Edit("ebTitle")->setText("Wuthering Heights");
    }
    // Both fields are filled, because a description without a coverage, or a coverage without a
    // description, holds Next back on the Description page.
    void FillDescription() {
        Edit("ebDescription")->setText("A tale");
        Edit("ebCoverage")->setText("Yorkshire");
    }
    // Lists one document that exists, in the test's folder (the assembly refuses a
    // listed document that is gone).
    void ListChapter() {
        // GlobalState hands out a const reference, and the source folder is written through it so
        // the listed name is looked up in the program folder. This works only because the object
        // behind that reference is not itself const.
        const_cast<Globals&>(form_->GlobalState()).SourceFolder = ProgramFolder();
        // The file is written before its name is listed, so the document exists when the wizard
        // later assembles the book.
        WriteFileBytes(ProgramFolder() + "chapter1.html", "<html><body><p>One</p></body></html>");
        // Only the bare file name is listed; SourceFolder, set above, supplies the folder.
        W<QListWidget>("lbAddDocs")->addItem("chapter1.html");
    }
    // Walks with Next from the Intro page to the named page of a new e-book.
    void WalkNewTo(const QString& target, bool createToc = true) {
        // The tick decides the route: with it, Documents leads to the Table of Contents page;
        // without it, Documents leads straight to Images.
        W<QCheckBox>("cbAddDocsCreateTOC")->setChecked(createToc);
        FillAuthor();
        FillDescription();
        // The chapter is listed only when the list is empty, so a second walk in the same test, as
        // in infoTexts, does not list chapter1.html twice.
        if (W<QListWidget>("lbAddDocs")->count() == 0) ListChapter();
        // The guard bounds the walk. The longest route, Intro to Finished, takes nine presses of
        // Next, so twelve is enough. A target that is not on the route, such as "toc" with
        // createToc false, stops the loop, and the QCOMPARE below fails instead of the loop
        // running forever.
        for (int guard = 0; Page() != target && guard < 12; ++guard) {
            // QFAIL records the failure and returns from this helper only; the calling test goes
            // on, but it has already failed.
            if (!Next()->isEnabled()) QFAIL(qPrintable("Next disabled on " + Page()));
            Next()->click();
        }
        QCOMPARE(Page(), target);
    }

private slots:
    // Runs once before all the tests. Pointing XDG_DATA_DIRS at the reader fixture makes every
    // test start with the reader found, unless it changes the variable itself, as readerLabels
    // does.
    void initTestCase() {
        // The reading application is found through the fixtures' desktop entries.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Fixture("xdg-plain")));
        qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(Fixture("xdg-reader")));
    }

    // Each test gets fresh folders and, through cleanup, a window torn down after it, so no state
    // carries from one test to the next.
    void init() { SetUpFolders(); }
    void cleanup() { TearDownWindow(); }

    // ---- Start-up and the settings file ----

    void firstStartWritesTheDefaults() {
        // A work folder with a left-over file is prepared in advance, so the check at the end
        // shows that start-up empties it.
        QVERIFY(CreateFolder(WorkFolder()));
        WriteFileBytes(WorkFolder() + "left over.html", "x");
        WizardWindow& form = StartWindow();
        QVERIFY(!form.StartupFailed());
        const std::string documents = DocumentsFolder();
        // No settings file existed before, so start-up writes the defaults, with the documents
        // folder as the source path.
        QCOMPARE(ReadFileBytes(SettingsPath()), DefaultSettings(documents));
        const Globals& g = form.GlobalState();
        QCOMPARE(g.ProgramFolder, ProgramFolder());
        QCOMPARE(g.WorkFolder, WorkFolder());
        QCOMPARE(g.DocumentsFolder, documents);
        // Globals carries the current year even though the file's ExLibrisDate line is written
        // empty.
        QCOMPARE(g.ExLibrisDate, CurrentYearText());
        QCOMPARE(g.SourceFolder, documents);
        QCOMPARE(g.ImageFolder, documents);
        QVERIFY(g.PersonalizeEbook);
        QVERIFY(!g.SaveEpubCopy);
        QVERIFY(DirectoryExists(WorkFolder()));
        // The folder is kept but emptied, so "left over.html" is gone.
        QVERIFY(ListFiles(WorkFolder()).empty());
        // The Intro page with its buttons.
        QCOMPARE(Page(), QString("intro"));
        // The Intro sheet sits directly in PageControl1; every other page is a sheet of
        // PageControl2 on PageControl1's Wizard sheet, as pageEntries checks.
        QCOMPARE(W<QStackedWidget>("PageControl1")->currentWidget()->objectName(), QString("Intro"));
        QVERIFY(!Back()->isEnabled());
        QVERIFY(Next()->isEnabled());
        QCOMPARE(Next()->text(), QString("Next >"));
        QVERIFY(Cancel()->isEnabled());
        // Focus starts on Next, so Enter on a fresh window moves on to the Source page.
        QCOMPARE(form.focusWidget(), Next());
        QVERIFY(boxes_->shown.empty());
    }

    // In rewrittenAtStart, true means start-up found the file damaged and replaced it with the
    // defaults. The value "<documents>" in sourceFolder is a marker that settingsFile turns into
    // the real documents folder.
    void settingsFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("chapterHeading");
        QTest::addColumn<QString>("exLibrisName");
        QTest::addColumn<bool>("personalize");
        QTest::addColumn<bool>("epubCopy");
        QTest::addColumn<QString>("sourceFolder");
        QTest::addColumn<bool>("rewrittenAtStart");

        // Seven lines with no SaveEpubCopy line. The rows below copy it and insert or replace
        // single lines.
        const QByteArray mine =
            "ChapterHeading=Part #\r\nExLibrisCaption=Ex libris\r\nExLibrisDate=1999\r\nExLibrisLocation=Leeds\r\n"
            "ExLibrisName=Ann\r\nPersonalizeEbook=False\r\nSourcePath=/books/\r\n";
        // A file from before the EPUB copy existed has no SaveEpubCopy line: unticked, and
        // not damaged.
        QTest::newRow("written by the wizard") << mine << "Part #" << "Ann" << false << false << "/books/" << false;
        // The new line goes in just before SourcePath, which keeps the keys in alphabetical order.
        QTest::newRow("EPUB copy ticked")
            << QByteArray(mine).replace("SourcePath=", "SaveEpubCopy=True\r\nSourcePath=") << "Part #" << "Ann"
            << false << true << "/books/" << false;
        // Only the exact value "True" ticks the copy; "true" reads as unticked, and the file is
        // still not treated as damaged.
        QTest::newRow("EPUB copy in small letters reads unticked")
            << QByteArray(mine).replace("SourcePath=", "SaveEpubCopy=true\r\nSourcePath=") << "Part #" << "Ann"
            << false << false << "/books/" << false;
        // PersonalizeEbook=true reads as false, yet counts as present, so the file is not
        // rewritten at start-up.
        QTest::newRow("lower-case true reads false")
            << QByteArray(mine).replace("PersonalizeEbook=False", "PersonalizeEbook=true") << "Part #" << "Ann"
            << false << false << "/books/" << false;
        // Keys are matched regardless of case, unknown lines and the "[section]" header are
        // ignored, and LF line ends are accepted; because the file is kept, its bytes stay as
        // written until the window closes.
        QTest::newRow("other order, other case, extra lines, LF ends")
            << QByteArray("sourcepath=/books/\nEXLIBRISNAME=Ann\n[section]\nPersonalizeEbook=True\n"
                          "chapterheading=Part #\nExLibrisCaption=Ex libris\nExLibrisDate=1999\nExLibrisLocation=Leeds\n")
            << "Part #" << "Ann" << true << false << "/books/" << false;
        // For a duplicated key the first value wins: "First" and "/a/". The missing ExLibrisName
        // reads as empty rather than as its default, because only a bad PersonalizeEbook line
        // marks the file as damaged.
        QTest::newRow("a key twice takes the first")
            << QByteArray("ChapterHeading=First\r\nChapterHeading=Second\r\nPersonalizeEbook=True\r\nSourcePath=/a/\r\n"
                          "SourcePath=/b/\r\n")
            << "First" << "" << true << false << "/a/" << false;
        // Blanks around values are kept: " Ch # " stays " Ch # ". An empty SourcePath gives an
        // empty source folder instead of the documents folder.
        QTest::newRow("values kept with their blanks, empty ones stay empty")
            << QByteArray("ChapterHeading= Ch # \r\nPersonalizeEbook=True\r\nSourcePath=\r\n") << " Ch # " << ""
            << true << false << "" << false;
        // Without a PersonalizeEbook line every value falls back to its default; even the "Part #"
        // that was present gives way to "Chapter #:".
        QTest::newRow("damaged: no PersonalizeEbook line")
            << QByteArray("ChapterHeading=Part #\r\nExLibrisName=Ann\r\nSourcePath=/books/\r\n") << "Chapter #:"
            << "enter your name here" << true << false << "<documents>" << true;
        // The ticked SaveEpubCopy line is thrown out along with everything else, so the copy reads
        // as unticked.
        QTest::newRow("damaged: a ticked EPUB copy without PersonalizeEbook goes with the rest")
            << QByteArray("ChapterHeading=Part #\r\nSaveEpubCopy=True\r\nSourcePath=/books/\r\n") << "Chapter #:"
            << "enter your name here" << true << false << "<documents>" << true;
        // An empty value counts as damaged, unlike "true", which merely reads as false.
        QTest::newRow("damaged: empty PersonalizeEbook value")
            << QByteArray(mine).replace("PersonalizeEbook=False", "PersonalizeEbook=") << "Chapter #:"
            << "enter your name here" << true << false << "<documents>" << true;
    }
    void settingsFile() {
        QFETCH(QByteArray, file);
        QFETCH(QString, chapterHeading);
        QFETCH(QString, exLibrisName);
        QFETCH(bool, personalize);
        QFETCH(bool, epubCopy);
        QFETCH(QString, sourceFolder);
        QFETCH(bool, rewrittenAtStart);
        // The file is written before the window starts, because start-up is where it is read.
        WriteFileBytes(SettingsPath(), file.toStdString());
        WizardWindow& form = StartWindow();
        const Globals& g = form.GlobalState();
        // Turns the "<documents>" marker into the real folder; every other value is taken as a
        // literal path.
        const std::string expectedSource =
            sourceFolder == "<documents>" ? DocumentsFolder() : sourceFolder.toStdString();
        QCOMPARE(QString::fromStdString(g.ChapterHeading), chapterHeading);
        QCOMPARE(QString::fromStdString(g.ExLibrisName), exLibrisName);
        QCOMPARE(g.PersonalizeEbook, personalize);
        QCOMPARE(g.SaveEpubCopy, epubCopy);
        QCOMPARE(g.SourceFolder, expectedSource);
        // The image folder starts equal to the source folder in every row.
        QCOMPARE(g.ImageFolder, expectedSource);
        // A damaged file is replaced by the defaults at once. Otherwise reading leaves the file
        // byte-identical, LF ends and extra lines included, until the window closes.
        if (rewrittenAtStart)
            QCOMPARE(ReadFileBytes(SettingsPath()), DefaultSettings(DocumentsFolder()));
        else
            QCOMPARE(QByteArray::fromStdString(ReadFileBytes(SettingsPath())), file);

        // Closing writes the eight lines in their fixed order; other lines are gone.
        const std::string before = ReadFileBytes(SettingsPath());
        // Closing the window is what writes the settings back.
        form.close();
        const std::string after = ReadFileBytes(SettingsPath());
        QStringList keys;
        // SkipEmptyParts drops the empty piece after the final CRLF; each key is the text before
        // the first '='.
        for (const QString& line : QString::fromStdString(after).split("\r\n", Qt::SkipEmptyParts))
            keys << line.section('=', 0, 0);
        // Even a file read with lower-case keys or extra lines comes back with exactly these eight
        // keys, in canonical case, including SaveEpubCopy where the file had none.
        QCOMPARE(keys, QStringList({"ChapterHeading", "ExLibrisCaption", "ExLibrisDate", "ExLibrisLocation",
                                    "ExLibrisName", "PersonalizeEbook", "SaveEpubCopy", "SourcePath"}));
        QVERIFY(QString::fromStdString(after).endsWith("\r\n"));
        // The heading is written back exactly as it was read, so " Ch # " keeps its blanks.
        QVERIFY(QString::fromStdString(after).contains(
            "ChapterHeading=" + chapterHeading + "\r\n"));
        QVERIFY(QString::fromStdString(after).contains(epubCopy ? "SaveEpubCopy=True\r\n" : "SaveEpubCopy=False\r\n"));
        // Closing also removes the work folder.
        QVERIFY(!DirectoryExists(WorkFolder()));
        // Q_UNUSED silences the warning about the unused "before".
        Q_UNUSED(before);
    }

    void unusableProgramFolderEndsStartUp_data() {
        // Each row puts something in the program folder under the name that start-up needs for its
        // own use.
        QTest::addColumn<QString>("blocked");
        QTest::newRow("work folder name taken by a file") << "Temporary Ebook Files";
        QTest::newRow("settings file cannot be written") << "Quillory.ini";
    }
    void unusableProgramFolderEndsStartUp() {
        QFETCH(QString, blocked);
        // Even as root: a file cannot become a folder, a folder cannot be written as a file.
        if (blocked == "Temporary Ebook Files")
            WriteFileBytes(ProgramFolder() + blocked.toStdString(), "x");
        else
            QVERIFY(CreateFolder(ProgramFolder() + blocked.toStdString()));
        // Start-up reports failure through StartupFailed and shows exactly one Error box, whose
        // text names the program folder.
        WizardWindow& form = StartWindow();
        QVERIFY(form.StartupFailed());
        QCOMPARE(boxes_->shown.size(), std::size_t(1));
        QCOMPARE(boxes_->shown[0].kind, MessageKind::Error);
        QVERIFY(QString::fromStdString(boxes_->shown[0].text).contains(QString::fromStdString(ProgramFolder())));
        // Nothing was written on the way out.
        form.close();
        // Closing after a failed start adds no further box, so the count stays at one.
        QCOMPARE(boxes_->shown.size(), std::size_t(1));
    }

    void readerLabels_data() {
        QTest::addColumn<QString>("dataDirs");
        QTest::addColumn<bool>("installed");
        // The reader fixture's desktop entries make the reader count as installed; the plain
        // fixture has none.
        QTest::newRow("installed") << QString::fromStdString(Fixture("xdg-reader")) << true;
        QTest::newRow("not installed") << QString::fromStdString(Fixture("xdg-plain")) << false;
    }
    void readerLabels() {
        QFETCH(QString, dataDirs);
        QFETCH(bool, installed);
        // The variable is changed before StartWindow because the labels are set right after
        // start-up, which is where the reader is looked for.
        qputenv("XDG_DATA_DIRS", dataDirs.toLocal8Bit());
        // A PATH without calibre's viewer, which is a reader too.
        const QByteArray path = qgetenv("PATH");
        // The temporary folder is empty, so with PATH pointing only at it, no program found on
        // PATH can count as a reader. The folder is deleted when "bin" goes out of scope.
        QTemporaryDir bin;
        qputenv("PATH", QFile::encodeName(bin.path()));
        StartWindow();
        // PATH and XDG_DATA_DIRS are restored straight after start-up. A failing QCOMPARE below
        // returns at once, and restoring them here keeps such a failure from leaving them changed
        // for later tests.
        qputenv("PATH", path);
        qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(Fixture("xdg-reader")));
        // Both labels are hidden exactly when the reader is installed.
        QCOMPARE(W<QLabel>("lblReaderNotInstalled")->isHidden(), installed);
        QCOMPARE(W<QLabel>("lblDownloadReaderURL")->isHidden(), installed);
        if (!installed) {
            // Clicking the label asks shell_ to open ReaderDownloadAddress; the second half of
            // each recorded pair is the target that was opened.
            QTest::mouseClick(W<QLabel>("lblDownloadReaderURL"), Qt::LeftButton);
            QCOMPARE(shell_->opened.size(), std::size_t(1));
            QCOMPARE(shell_->opened[0].second, std::string(ReaderDownloadAddress));
        }
    }

    // ---- The window ----

    void windowLayout() {
        WizardWindow& form = StartWindow();
        QCOMPARE(form.windowTitle(), QString("Quillory"));
        // Equal minimum and maximum sizes fix the window at 495 by 353.
        QCOMPARE(form.size(), QSize(495, 353));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags.testFlag(Qt::Dialog));
        // Without these hints there is no close button, minimize button or system menu, so the
        // window can be closed only through Cancel, Finish or the keys.
        QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
        QCOMPARE(form.palette().color(QPalette::Window), QColor(201, 223, 245));
        // Grabbing the window checks the colour that is actually painted at (300, 200), not only
        // the palette.
        QCOMPARE(form.grab().toImage().pixelColor(300, 200), QColor(201, 223, 245));
        QCOMPARE(form.font().family(), QString("Liberation Sans"));
        QCOMPARE(form.font().pixelSize(), 11);
        // Tab order of the buttons: Next, Back, Cancel.
        QCOMPARE(Next()->nextInFocusChain(), static_cast<QWidget*>(Back()));
        QCOMPARE(Back()->nextInFocusChain(), static_cast<QWidget*>(Cancel()));
        // All three buttons share one size, 75 by 25.
        for (const char* name : {"btnBack", "btnNext", "btnCancel"}) QCOMPARE(W<QPushButton>(name)->size(), QSize(75, 25));
        // With 75-pixel buttons, Back spans 252 to 327 and Next starts at 328, one pixel later.
        // Next ends at 403, and Cancel starts at 412, leaving a gap of nine pixels.
        QCOMPARE(Back()->pos(), QPoint(252, 320));
        QCOMPARE(Next()->pos(), QPoint(328, 320));
        QCOMPARE(Cancel()->pos(), QPoint(412, 320));
        // Every sheet exists, in the page control it belongs to.
        QCOMPARE(W<QWidget>("Intro")->parentWidget(), W<QStackedWidget>("PageControl1"));
        // Eleven sheets, each a child of PageControl2.
        for (const char* sheet : {"tsSource", "tsAuthor", "tsContent", "tsDescription", "tsDocuments", "tsTOC",
                                  "tsImages", "tsPublish", "tsPublishing", "tsFinished", "tsInfo"})
            QCOMPARE(W<QWidget>(sheet)->parentWidget(), W<QStackedWidget>("PageControl2"));
    }

    void listContents() {
        StartWindow();
        // Collects a combo box's item texts in their order.
        auto items = [](QComboBox* box) {
            QStringList list;
            for (int i = 0; i < box->count(); ++i) list << box->itemText(i);
            return list;
        };
        QComboBox* types = W<QComboBox>("cbDocType");
        QComboBox* languages = W<QComboBox>("cbLanguage");
        QComboBox* schemes = W<QComboBox>("cbIdentifierScheme");
        // The lists must match the fixtures line for line, and the counts of 32 and 221 pin the
        // sizes of those fixtures too.
        QCOMPARE(items(types), FixtureLines("content-types.txt"));
        QCOMPARE(items(languages), FixtureLines("languages.txt"));
        QCOMPARE(items(schemes), QStringList({"I don't have one", "ISBN", "ISTC", "DOI", "EAN", "SKU"}));
        QCOMPARE(types->count(), 32);
        QCOMPARE(languages->count(), 221);
        QCOMPARE(types->currentText(), QString("Manuscript.Novel"));
        QCOMPARE(languages->currentText(), QString("English - United States  [en-us]"));
        // The default language is the entry at index 63.
        QCOMPARE(languages->currentIndex(), 63);
        QCOMPARE(schemes->currentText(), QString("I don't have one"));
        // Each box is editable, so a value not in the list can be typed, as languageAndType and
        // contentCapture do.
        for (QComboBox* box : {types, languages, schemes}) QVERIFY(box->isEditable());
        // 17 codes stand in two entries each.
        QMap<QString, int> codes;
        // The code is the text between the first '[' and the next ']': "English - United States
        // [en-us]" gives "en-us". An entry without '[' counts under the empty code.
        for (const QString& entry : items(languages)) ++codes[entry.section('[', 1).section(']', 0, 0)];
        int twice = 0;
        // Counts the codes that are shared by exactly two entries.
        for (int n : codes) twice += n == 2 ? 1 : 0;
        QCOMPARE(twice, 17);

        QListWidget* subjects = W<QListWidget>("lbSubjects");
        QStringList subjectTexts;
        for (int i = 0; i < subjects->count(); ++i) {
            subjectTexts << subjects->item(i)->text();
            // Every subject starts unchecked but can be ticked.
            QCOMPARE(subjects->item(i)->checkState(), Qt::Unchecked);
            QVERIFY(subjects->item(i)->flags() & Qt::ItemIsUserCheckable);
        }
        QCOMPARE(subjectTexts, FixtureLines("subjects.txt"));
        QCOMPARE(subjects->count(), 81);
    }

    // ---- The page graph ----

    void pageGraph_data() {
        // packageSource picks the package option on the Source page, and createToc sets the
        // Documents page's tick before the walk. In a step, "n" means Next is disabled and the
        // Next handler is called directly.
        QTest::addColumn<bool>("packageSource");
        QTest::addColumn<bool>("createToc");
        QTest::addColumn<QStringList>("steps");
        // A step is the button (N Next, B Back; "B+" and "B-" answer the reset question
        // Yes and No) and the page it must lead to.
        // Entering the Publishing page runs the publication, which always ends on the
        // Finished page (here a failed one: the test's program folder has no compiler).
        QTest::newRow("new e-book with a table of contents, forward")
            << false << true
            << QStringList{"N source", "N author", "N content", "N description", "N documents", "N toc", "N images",
                           "N publish", "N finished"};
        // Going back from the Table of Contents page asks the reset question; "B+" answers Yes and
        // lands on Documents.
        QTest::newRow("new e-book with a table of contents, back to the start")
            << false << true
            << QStringList{"N source", "N author", "N content", "N description", "N documents", "N toc", "N images",
                           "N publish", "B images", "B toc", "B+ documents", "B description", "B content",
                           "B author", "B source", "B intro"};
        // Answering No keeps the wizard on the Table of Contents page, and Next from there still
        // goes on to Images.
        QTest::newRow("reset question answered No")
            << false << true
            << QStringList{"N source", "N author", "N content", "N description", "N documents", "N toc", "B- toc",
                           "N images"};
        // Without a table of contents, Documents and Images lead to each other in both directions,
        // and no reset question is ever asked.
        QTest::newRow("new e-book without a table of contents")
            << false << false
            << QStringList{"N source", "N author", "N content", "N description", "N documents", "N images",
                           "B documents", "N images", "N publish", "B images", "B documents", "B description"};
        // A package source skips straight from Source to Publish and goes back from Publish to
        // Source; Next from Publish then publishes and ends on Finished.
        QTest::newRow("package file")
            << true << true << QStringList{"N source", "n publish", "B source", "n publish", "N finished"};
        // The second Next from Intro goes to Source again; this row checks that the package route
        // leaves the wizard able to start over.
        QTest::newRow("package file, back to the start")
            << true << false << QStringList{"N source", "n publish", "B source", "B intro", "N source"};
    }
    void pageGraph() {
        QFETCH(bool, packageSource);
        QFETCH(bool, createToc);
        QFETCH(QStringList, steps);
        StartWindow();
        FillAuthor();
        FillDescription();
        ListChapter();
        W<QCheckBox>("cbAddDocsCreateTOC")->setChecked(createToc);
        bool sourceChosen = false;
        for (const QString& step : steps) {
            // The option is set on the first arrival at the Source page, before the step that
            // leaves it. Returning later with "B source" keeps the choice made the first time.
            if (Page() == "source" && !sourceChosen) {
                W<QRadioButton>(packageSource ? "rbSourceOPF" : "rbSourceNew")->setChecked(true);
                sourceChosen = true;
            }
            const QString button = step.section(' ', 0, 0);
            const QString target = step.section(' ', 1);
            // The count before the step lets the check below demand exactly one new box for "B+"
            // and "B-", and none for any other step.
            const std::size_t messages = boxes_->shown.size();
            if (button == "n") {
                // Next is held back on the Source page until a package is imported;
                // the graph itself is the handler's.
                QVERIFY(!Next()->isEnabled());
                // invokeMethod finds btnNextClick by name and returns false if no such slot or
                // invokable exists, which fails the QVERIFY.
                QVERIFY(QMetaObject::invokeMethod(form_.get(), "btnNextClick"));
            } else {
                QPushButton* b = button == "N" ? Next() : Back();
                QVERIFY2(b->isEnabled() && b->isVisible(), qPrintable(step + " from " + Page()));
                // The answer is queued before the click, so it is ready when the question box
                // appears.
                if (button == "B+") boxes_->Answer(MessageAnswer::Yes);
                if (button == "B-") boxes_->Answer(MessageAnswer::No);
                b->click();
            }
            QCOMPARE(Page(), target);
            const bool asked = button == "B+" || button == "B-";
            // On failure the message is the text of the last box shown, which names the box that
            // was not expected.
            QVERIFY2(boxes_->shown.size() == messages + (asked ? 1 : 0),
                     boxes_->shown.empty() ? "" : boxes_->shown.back().text.c_str());
            if (asked) {
                QCOMPARE(boxes_->shown.back().text, std::string(kTocQuestion));
                QCOMPARE(boxes_->shown.back().kind, MessageKind::Information);
                QCOMPARE(boxes_->shown.back().buttons, MessageButtons::YesNo);
            }
        }
    }

    void pageEntries_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sidebar");
        // For example, "110" means Back and Next are enabled and Cancel is disabled.
        QTest::addColumn<QString>("buttons");  // Back Next Cancel: 1 enabled, 0 disabled
        QTest::addColumn<QString>("focus");
        QTest::newRow("source") << "source" << "tsSource" << "Ebook Source" << "sbiSource" << "111" << "rbSourceNew";
        QTest::newRow("author") << "author" << "tsAuthor" << "Title and Author" << "sbiAuthorContentDescription"
                                << "111" << "ebTitle";
        QTest::newRow("content") << "content" << "tsContent" << "Content Type" << "sbiAuthorContentDescription"
                                 << "111" << "cbDocType";
        QTest::newRow("description") << "description" << "tsDescription" << "Description"
                                     << "sbiAuthorContentDescription" << "111" << "lbSubjects";
        QTest::newRow("documents") << "documents" << "tsDocuments" << "Documents" << "sbiDocuments" << "111"
                                   << "lbAddDocs";
        // An empty focus means the page's focus is not checked.
        QTest::newRow("toc") << "toc" << "tsTOC" << "Table of Contents" << "sbiTOC" << "111" << "";
        QTest::newRow("images") << "images" << "tsImages" << "Images" << "sbiImages" << "111" << "";
        QTest::newRow("publish") << "publish" << "tsPublish" << "Ready To Publish" << "sbiPublish" << "111"
                                 << "cbPublishPersonalize";
        // The Publishing page's entry publishes and moves on to the Finished page by itself;
        // with no compiler in the test's program folder the publication fails.
        QTest::newRow("publishing") << "publishing" << "tsFinished" << "Publication Failed" << "sbiPublicationFailed"
                                    << "110" << "";
    }
    void pageEntries() {
        QFETCH(QString, page);
        QFETCH(QString, sheet);
        QFETCH(QString, title);
        QFETCH(QString, sidebar);
        QFETCH(QString, buttons);
        QFETCH(QString, focus);
        WizardWindow& form = StartWindow();
        // For "publishing", the walk targets Finished, the page the publication ends on.
        WalkNewTo(page == "publishing" ? "finished" : page);
        // Every page after Intro shows PageControl1's Wizard sheet.
        QCOMPARE(W<QStackedWidget>("PageControl1")->currentWidget()->objectName(), QString("Wizard"));
        QCOMPARE(W<QStackedWidget>("PageControl2")->currentWidget()->objectName(), sheet);
        QCOMPARE(Title(), title);
        // The shared ImageSidebar must show the same image as the page's own sidebar label, and
        // the next check makes sure that image is not empty.
        QCOMPARE(W<QLabel>("ImageSidebar")->pixmap().toImage(), W<QLabel>(qPrintable(sidebar))->pixmap().toImage());
        QVERIFY(!W<QLabel>(qPrintable(sidebar))->pixmap().isNull());
        // Builds the three-digit pattern from the buttons' states, in the order Back, Next,
        // Cancel.
        QCOMPARE(QString("%1%2%3").arg(int(Back()->isEnabled())).arg(int(Next()->isEnabled())).arg(int(Cancel()->isEnabled())),
                 buttons);
        if (!focus.isEmpty()) QCOMPARE(form.focusWidget()->objectName(), focus);
        // Even a failed publication records today as the publication date.
        if (page == "publishing") QCOMPARE(Record().PublicationDate, TodayText());
    }

    // Finish hides the window without any question, removes the work folder and keeps the settings
    // file.
    void finishedPageCloses() {
        WizardWindow& form = StartWindow();
        form.ShowPage("finished");
        QVERIFY(!Back()->isEnabled());
        QVERIFY(!Cancel()->isEnabled());
        QVERIFY(Next()->isEnabled());
        QCOMPARE(Next()->text(), QString("Finish"));
        Next()->click();
        QVERIFY(!form.isVisible());
        QVERIFY(boxes_->shown.empty());
        QVERIFY(!DirectoryExists(WorkFolder()));
        QVERIFY(FileExists(SettingsPath()));
    }

    // ---- The close question ----

    void closeQuestion_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("asks");
        for (const char* p : {"intro", "source", "finished"}) QTest::newRow(p) << QString(p) << false;
        for (const char* p : {"author", "content", "description", "documents", "toc", "images", "publish"})
            QTest::newRow(p) << QString(p) << true;
    }
    void closeQuestion() {
        QFETCH(QString, page);
        QFETCH(bool, asks);
        WizardWindow& form = StartOn(page);
        // A file is put in the work folder so the test can show that answering No keeps it and the
        // final close removes the folder.
        WriteFileBytes(WorkFolder() + "page.html", "x");
        if (asks) {
            // No is queued before Cancel, so the window must stay on the same page with its work
            // intact.
            boxes_->Answer(MessageAnswer::No);
            QVERIFY(Cancel()->isEnabled());
            Cancel()->click();
            QCOMPARE(boxes_->shown.size(), std::size_t(1));
            QCOMPARE(boxes_->shown[0].text, std::string(kCloseQuestion));
            QCOMPARE(boxes_->shown[0].kind, MessageKind::Confirmation);
            QCOMPARE(boxes_->shown[0].buttons, MessageButtons::YesNo);
            QVERIFY(form.isVisible());
            QCOMPARE(Page(), page);
            QVERIFY(FileExists(WorkFolder() + "page.html"));
            // Yes is queued for the close below, which is why the asking rows end with two boxes
            // shown.
            boxes_->Answer(MessageAnswer::Yes);
        }
        // For the pages that do not ask, close goes through without any box.
        form.close();
        QVERIFY(!form.isVisible());
        QCOMPARE(boxes_->shown.size(), std::size_t(asks ? 2 : 0));
        QVERIFY(!DirectoryExists(WorkFolder()));
        QVERIFY(FileExists(SettingsPath()));
    }

    // ---- The keyboard ----

    void keyboard_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("focus");  // the control that has the key; empty: the page's own focus
        // Keys and modifiers are stored as ints and converted back to Qt::Key and
        // Qt::KeyboardModifiers in keyboard.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("after");  // the page afterwards, or "closed"
        QTest::addColumn<bool>("asks");      // the close question (answered No when the window stays)
        const int none = Qt::NoModifier;
        const int keypad = Qt::KeypadModifier;
        // Enter presses Next wherever a control leaves the key to the window.
        QTest::newRow("Enter on the Intro page") << "intro" << "" << int(Qt::Key_Return) << none << "source" << false;
        QTest::newRow("Enter in an edit") << "author" << "ebTitle" << int(Qt::Key_Return) << none << "content"
                                          << false;
        // Qt::Key_Enter with the keypad modifier is the keypad's Enter key; it moves on like
        // Return.
        QTest::newRow("keypad Enter in an editable list")
            << "content" << "cbDocType" << int(Qt::Key_Enter) << keypad << "description" << false;
        QTest::newRow("Enter in the subjects") << "description" << "lbSubjects" << int(Qt::Key_Return) << none
                                               << "documents" << false;
        QTest::newRow("Enter in the documents") << "documents" << "lbAddDocs" << int(Qt::Key_Return) << none << "toc"
                                                << false;
        QTest::newRow("Enter on a check box") << "documents" << "cbAddDocsCreateTOC" << int(Qt::Key_Return) << none
                                              << "toc" << false;
        // Control+Return is ignored, so the wizard stays on the Author page.
        QTest::newRow("Enter with a modifier does nothing")
            << "author" << "ebTitle" << int(Qt::Key_Return) << int(Qt::ControlModifier) << "author" << false;
        // A focused push button takes Enter itself, as in a dialog.
        QTest::newRow("Enter on a focused Back") << "content" << "btnBack" << int(Qt::Key_Return) << none << "author"
                                                 << false;
        // On the Finished page Next reads Finish, so Enter closes the window.
        QTest::newRow("Enter on Finish closes") << "finished" << "" << int(Qt::Key_Return) << none << "closed"
                                                << false;
        // Escape presses Cancel, with its question where the page asks one.
        QTest::newRow("Escape on the Intro page") << "intro" << "" << int(Qt::Key_Escape) << none << "closed" << false;
        QTest::newRow("Escape on the Source page") << "source" << "rbSourceNew" << int(Qt::Key_Escape) << none
                                                   << "closed" << false;
        QTest::newRow("Escape in an edit asks") << "author" << "ebTitle" << int(Qt::Key_Escape) << none << "author"
                                                << true;
        QTest::newRow("Escape in an editable list asks")
            << "content" << "cbLanguage" << int(Qt::Key_Escape) << none << "content" << true;
        QTest::newRow("Escape in the table of contents asks")
            << "toc" << "ebTOCTitle" << int(Qt::Key_Escape) << none << "toc" << true;
        // Cancel is disabled on the Finished page, so Escape has nothing to press.
        QTest::newRow("Escape on the Finished page does nothing")
            << "finished" << "" << int(Qt::Key_Escape) << none << "finished" << false;
    }
    void keyboard() {
        QFETCH(QString, page);
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, after);
        QFETCH(bool, asks);
        WizardWindow& form = StartOn(page);
        // Focus is set only when the row names a control; otherwise the key goes to whatever the
        // page focused on entry.
        if (!focus.isEmpty()) W<QWidget>(qPrintable(focus))->setFocus();
        QWidget* target = form.focusWidget();
        QVERIFY(target);
        if (!focus.isEmpty()) QCOMPARE(target->objectName(), focus);
        // No is the answer to any close question, so a window that asks stays open and remains on
        // its page.
        boxes_->defaultAnswer = MessageAnswer::No;

        // The key is sent to the focused control, not to the window, so each control's own
        // handling of the key is part of the test.
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        if (after == "closed") {
            QVERIFY(!form.isVisible());
        } else {
            QVERIFY(form.isVisible());
            QCOMPARE(Page(), after);
        }
        QCOMPARE(boxes_->shown.size(), std::size_t(asks ? 1 : 0));
        if (asks) QCOMPARE(boxes_->shown[0].text, std::string(kCloseQuestion));
    }

    // The button Enter presses is the one drawn as the default: Next, or a push button
    // while it has the focus.
    void defaultLookFollowsTheFocus() {
        WizardWindow& form = StartWindow();
        // Activation is waited for because the default look of a button follows the focus, and
        // focus needs an active window.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(Next()->isDefault());
        WalkNewTo("images");
        QPushButton* browse = W<QPushButton>("hbImagesDesktopBrowse");
        // A push button with the focus takes the default look away from Next.
        browse->setFocus();
        QCOMPARE(QApplication::focusWidget(), browse);
        QVERIFY(browse->isDefault());
        QVERIFY(!Next()->isDefault());
        Back()->setFocus();
        QVERIFY(Back()->isDefault());
        QVERIFY(!browse->isDefault());
        // When the focus moves to a control that is not a push button, the default look goes back
        // to Next, so Enter on it moves on to Publish.
        W<QWidget>("cbOptimizeImage")->setFocus();
        QVERIFY(Next()->isDefault());
        QVERIFY(!Back()->isDefault());
        QTest::keyClick(W<QWidget>("cbOptimizeImage"), Qt::Key_Return);
        QCOMPARE(Page(), QString("publish"));
    }

    // Every page starts on its first field, never on a button Enter would surprise, and
    // Enter there does what Next does.
    void enterOnEveryPageDoesWhatNextDoes_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("after");
        // Each page is paired with the page that follows it on a new e-book's route.
        const char* const walk[] = {"intro", "source", "author", "content", "description", "documents",
                                    "toc", "images", "publish", "finished"};
        // Stopping at i + 1 leaves out Finished, which has no page after it. This gives nine rows,
        // ending with "publish" and "finished".
        for (std::size_t i = 0; i + 1 < std::size(walk); ++i) QTest::newRow(walk[i]) << walk[i] << walk[i + 1];
    }
    void enterOnEveryPageDoesWhatNextDoes() {
        QFETCH(QString, page);
        QFETCH(QString, after);
        WizardWindow& form = StartOn(page);
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QWidget* focused = form.focusWidget();
        QVERIFY(focused);
        QVERIFY(focused->isVisible());
        auto* button = qobject_cast<QPushButton*>(focused);
        // A push button may hold the first focus only if it is Next itself.
        QVERIFY2(!button || button == Next(), qPrintable(focused->objectName()));
        QTest::keyClick(focused, Qt::Key_Return);
        QCOMPARE(Page(), after);
    }

    void keysDoNothingWhereTheButtonsAreNotOffered() {
        WizardWindow& form = StartWindow();
        WalkNewTo("author");
        // Next disabled: Enter stays.
        Edit("ebTitle")->clear();
        QVERIFY(!Next()->isEnabled());
        QTest::keyClick(Edit("ebAuthorFirstName"), Qt::Key_Return);
        QCOMPARE(Page(), QString("author"));
        // A held key does not walk on by itself.
        FillAuthor();
        QTest::keyClick(Edit("ebTitle"), Qt::Key_Return);
        QCOMPARE(Page(), QString("content"));
        // The last argument marks the event as an auto-repeat; the page ignores it, so a held
        // Enter moves on by only one page.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
        QApplication::sendEvent(form.focusWidget(), &repeat);
        QCOMPARE(Page(), QString("content"));
        // The info page hides the buttons: neither key does anything there.
        WalkNewTo("documents");
        QTest::mouseClick(W<QLabel>("lblAddDocsMoreInfo"), Qt::LeftButton);
        QCOMPARE(Page(), QString("info"));
        // The keys are sent to the window itself, and with the buttons hidden on the info page,
        // neither key has a button to press.
        QTest::keyClick(&form, Qt::Key_Return);
        QTest::keyClick(&form, Qt::Key_Escape);
        QCOMPARE(Page(), QString("info"));
        QVERIFY(form.isVisible());
        QVERIFY(boxes_->shown.empty());
    }

    // ---- The info page ----

    void infoPageRoundTrip_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("startOfText");
        QTest::newRow("documents") << "documents" << "lblAddDocsMoreInfo" << "Adding Documents" << "Documents"
                                   << "Add documents, chapters, and other sectional pages to the spine of the ebook.";
        QTest::newRow("toc") << "toc" << "lblChapterHeadingMoreInfo" << "Chapter Headings" << "Table of Contents"
                             << "A standard chapter heading can be added to the titles of all Table of Contents entries.";
    }
    void infoPageRoundTrip() {
        QFETCH(QString, page);
        QFETCH(QString, link);
        QFETCH(QString, topic);
        QFETCH(QString, title);
        QFETCH(QString, startOfText);
        StartWindow();
        WalkNewTo(page);
        QTest::mouseClick(W<QLabel>(qPrintable(link)), Qt::LeftButton);
        QCOMPARE(Page(), QString("info"));
        // The window remembers which page opened the info page, and HotLabel1 returns to that
        // page.
        QCOMPARE(QString::fromStdString(form_->InfoReturnPageName()), page);
        QCOMPARE(W<QStackedWidget>("PageControl2")->currentWidget()->objectName(), QString("tsInfo"));
        QCOMPARE(Title(), topic);
        QVERIFY(W<QLabel>("lblInfoPage")->text().startsWith(startOfText));
        QCOMPARE(W<QLabel>("ImageSidebar")->pixmap().toImage(), W<QLabel>("sbiInfo")->pixmap().toImage());
        // All three buttons are hidden while the info page shows.
        for (QPushButton* b : {Back(), Next(), Cancel()}) QVERIFY(b->isHidden());

        // Leaving the info page restores the title, clears the info text, shows the buttons again
        // and re-enables Next.
        QTest::mouseClick(W<QLabel>("HotLabel1"), Qt::LeftButton);
        QCOMPARE(Page(), page);
        QCOMPARE(Title(), title);
        QVERIFY(W<QLabel>("lblInfoPage")->text().isEmpty());
        for (QPushButton* b : {Back(), Next(), Cancel()}) QVERIFY(!b->isHidden());
        QVERIFY(Next()->isEnabled());
    }

    void infoTexts() {
        StartWindow();
        WalkNewTo("toc");
        QTest::mouseClick(W<QLabel>("lblChapterHeadingMoreInfo"), Qt::LeftButton);
        const QString text = W<QLabel>("lblInfoPage")->text();
        // The chapter heading text ends with an indented example line.
        QVERIFY(text.endsWith("\n         \"Chapter #:\"  produces  \"Chapter 3: Something Happens\""));
        QVERIFY(text.contains("leave the Heading field blank. \n\nTo include"));
        QTest::mouseClick(W<QLabel>("HotLabel1"), Qt::LeftButton);
        // The Back below leaves the Table of Contents page, so Yes is queued for the reset
        // question to reach Documents.
        boxes_->Answer(MessageAnswer::Yes);
        Back()->click();
        QTest::mouseClick(W<QLabel>("lblAddDocsMoreInfo"), Qt::LeftButton);
        // The Documents text is put in place when its own link is clicked, not left over from the
        // first text.
        QVERIFY(W<QLabel>("lblInfoPage")->text().endsWith("the pagelet will automatically be included in the ebook. "));
    }

    // ---- The Source page ----

    void sourcePage() {
        WizardWindow& form = StartWindow();
        Next()->click();
        QRadioButton* opf = W<QRadioButton>("rbSourceOPF");
        QLineEdit* path = Edit("ebSourceOPF");
        QPushButton* browse = W<QPushButton>("btnSourceOPFBrowse");
        // With the new e-book option chosen, the package path and its Browse button start
        // disabled.
        QVERIFY(!path->isEnabled());
        QVERIFY(!browse->isEnabled());
        // "an ebook." selects the package option like a click on it.
        QTest::mouseClick(W<QLabel>("lblSourceOPFblurb"), Qt::LeftButton);
        QVERIFY(opf->isChecked());
        // Clicking the label also moves the focus to the package option.
        QCOMPARE(form.focusWidget(), static_cast<QWidget*>(opf));
        QVERIFY(path->isEnabled());
        QVERIFY(browse->isEnabled());
        // Nothing imported: Next waits, whatever the edit holds.
        QVERIFY(!Next()->isEnabled());
        // Typing a path does not import anything, so Next stays disabled.
        QTest::keyClicks(path, "/books/book.opf");
        QVERIFY(!Next()->isEnabled());
        // Back to a new e-book.
        W<QRadioButton>("rbSourceNew")->click();
        QVERIFY(!path->isEnabled());
        QVERIFY(!browse->isEnabled());
        QVERIFY(Next()->isEnabled());
        // Switching back to a new e-book keeps the typed path and only disables the path and
        // Browse controls.
        QCOMPARE(path->text(), QString("/books/book.opf"));
    }

    void licenceLinks() {
        StartWindow();
        Next()->click();
        QTest::mouseClick(W<QLabel>("lblGetLicense1"), Qt::LeftButton);
        QTest::mouseClick(W<QLabel>("lblGetLicense2"), Qt::LeftButton);
        QCOMPARE(shell_->opened.size(), std::size_t(2));
        // Each recorded open is a pair of a kind and a target; both links open the same address.
        for (const auto& [kind, what] : shell_->opened) {
            QCOMPARE(kind, std::string("address"));
            QCOMPARE(what, std::string(PublisherLicenseAddress));
        }
        QVERIFY(boxes_->shown.empty());
        // The second label names no company: the licence comes from its issuer.
        QCOMPARE(W<QLabel>("lblGetLicense2")->text(), QString("the licence issuer."));
        // The address leads to the README's section of that name.
        QVERIFY(std::string(PublisherLicenseAddress).ends_with("README.html#publishing-commercial-books"));
        // The README is read relative to the fixtures folder, and its heading must match the
        // anchor at the end of the address.
        QFile readme(QUILLORY_FIXTURES "/../../README.md");
        QVERIFY(readme.open(QIODevice::ReadOnly));
        QVERIFY(readme.readAll().contains("\n## Publishing commercial books\n"));
        // Without a browser the message names the address and what to do.
        shell_->opens = false;
        QTest::mouseClick(W<QLabel>("lblGetLicense2"), Qt::LeftButton);
        QCOMPARE(boxes_->shown.size(), std::size_t(1));
        QVERIFY(boxes_->shown[0].text.find(PublisherLicenseAddress) != std::string::npos);
        QVERIFY(boxes_->shown[0].text.find("Please open the address in your web browser.") != std::string::npos);
    }

    // ---- The Author page ----

    void authorNext_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("next");
        QTest::newRow("all given") << "Jane" << "Doe" << "Wuthering Heights" << "Jane Doe - Wuthering Heights" << true;
        // A file name that is not the default one still allows Next.
        QTest::newRow("file name of my own") << "Jane" << "Doe" << "W" << "vol.1" << true;
        QTest::newRow("no first name") << "" << "Doe" << "W" << "x" << false;
        QTest::newRow("last name only blanks") << "Jane" << "   " << "W" << "x" << false;
        QTest::newRow("no title") << "Jane" << "Doe" << "" << "x" << false;
        QTest::newRow("file name erased") << "Jane" << "Doe" << "W" << "" << false;
        QTest::newRow("file name only blanks") << "Jane" << "Doe" << "W" << "   " << false;
        // A file name of dots and blanks only counts as no name.
        QTest::newRow("file name only dots") << "Jane" << "Doe" << "W" << " .. " << false;
    }
    void authorNext() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, title);
        QFETCH(QString, fileName);
        QFETCH(bool, next);
        StartWindow();
        Next()->click();
        Next()->click();
        QCOMPARE(Page(), QString("author"));
        Edit("ebAuthorFirstName")->setText(first);
        Edit("ebAuthorLastName")->setText(last);
        Edit("ebTitle")->setText(title);
        Edit("ebFN")->setText(fileName);
        // Next follows all four fields at once: each must hold more than blanks, and the file name
        // more than dots.
        QCOMPARE(Next()->isEnabled(), next);
        // The same rule on entering the page again.
        Back()->click();
        Next()->click();
        QCOMPARE(Next()->isEnabled(), next);
        // And after a character typed into any of the four edits (refused here).
        QTest::keyClick(Edit("ebFN"), '?');
        QCOMPARE(Next()->isEnabled(), next);
    }

    void fileNameFollowsTheNames() {
        StartWindow();
        Next()->click();
        Next()->click();
        QLineEdit* fn = Edit("ebFN");
        QTest::keyClicks(Edit("ebAuthorFirstName"), "Jane");
        QTest::keyClicks(Edit("ebAuthorLastName"), "Doe");
        QTest::keyClicks(Edit("ebTitle"), "Wuthering Heights");
        // The default file name is built as "<first> <last> - <title>": "Jane" + " " + "Doe" + " -
        // " + "Wuthering Heights".
        QCOMPARE(fn->text(), QString("Jane Doe - Wuthering Heights"));
        QVERIFY(Next()->isEnabled());
        // A name typed by hand is replaced by the next change; Default restores.
        fn->setText("My book");
        // Typing "!" into the title rebuilds the name and overwrites "My book".
        QTest::keyClicks(Edit("ebTitle"), "!");
        QCOMPARE(fn->text(), QString("Jane Doe - Wuthering Heights!"));
        fn->setText("My book");
        W<QPushButton>("btnDefaultFN")->click();
        QCOMPARE(fn->text(), QString("Jane Doe - Wuthering Heights!"));
        // Erasing the file name disables Next at once.
        fn->selectAll();
        QTest::keyClick(fn, Qt::Key_Delete);
        QVERIFY(!Next()->isEnabled());
        // All three blank: two blanks, "-" and one blank.
        for (const char* e : {"ebAuthorFirstName", "ebAuthorLastName", "ebTitle"}) Edit(e)->clear();
        // With all three parts empty, the pattern leaves "  - ", which counts as no file name.
        QCOMPARE(fn->text(), QString("  - "));
        QVERIFY(!Next()->isEnabled());
    }

    void typedForbiddenCharacter_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("character");
        // Nine characters in four edits give 36 rows.
        const QString nine = "\\/:*?\"<>|";
        for (const char* e : {"ebTitle", "ebAuthorFirstName", "ebAuthorLastName", "ebFN"})
            for (QChar c : nine)
                QTest::newRow(qPrintable(QString("%1 %2").arg(e).arg(c))) << QString(e) << QString(c);
    }
    void typedForbiddenCharacter() {
        // Typed at speed: the title and the names take each of the nine, the file name
        // refuses it with a note under the field; no box, and no key after it is lost.
        QFETCH(QString, edit);
        QFETCH(QString, character);
        StartWindow();
        Next()->click();
        Next()->click();
        QLineEdit* e = Edit(qPrintable(edit));
        QLabel* note = W<QLabel>("lblFNTooLong");
        const bool fileName = edit == "ebFN";
        QTest::keyClicks(e, "Ab" + character + "cd");
        // The file name drops the character, so "Ab?cd" becomes "Abcd"; the other edits keep it.
        QCOMPARE(e->text(), fileName ? QString("Abcd") : "Ab" + character + "cd");
        QCOMPARE(boxes_->shown.size(), std::size_t(0));
        QCOMPARE(note->isVisible(), fileName);
        if (fileName)
            QCOMPARE(note->text(), QString("The following characters are not allowed:\n\\ / : * ? \" < > |"));
        else  // the default file name has a blank in its place
            QVERIFY2(Edit("ebFN")->text().contains("Ab cd"), qPrintable(Edit("ebFN")->text()));
    }

    void aTitleWithAColonIsPublishable() {
        StartWindow();
        WalkNewTo("author");
        Edit("ebTitle")->clear();
        QTest::keyClicks(Edit("ebTitle"), "Dune: Messiah");
        // The colon turns into a blank and the space after it stays, so the name has two blanks:
        // "Dune  Messiah".
        QCOMPARE(Edit("ebFN")->text(), QString("Jane Doe - Dune  Messiah"));
        QVERIFY(Next()->isEnabled());
        Next()->click();
        QCOMPARE(Page(), QString("content"));
        // The title is captured with its colon; only the file name loses it.
        QCOMPARE(Record().Title, std::string("Dune: Messiah"));
        QCOMPARE(Record().BaseName, std::string("Jane Doe - Dune  Messiah"));
    }

    void pastedForbiddenCharacters_data() {
        QTest::addColumn<QString>("edit");
        for (const char* e : {"ebTitle", "ebAuthorFirstName", "ebAuthorLastName", "ebFN"}) QTest::newRow(e) << QString(e);
    }
    void pastedForbiddenCharacters() {
        QFETCH(QString, edit);
        StartWindow();
        Next()->click();
        Next()->click();
        QLineEdit* e = Edit(qPrintable(edit));
        const bool fileName = edit == "ebFN";
        e->setText("Ab");
        // The cursor sits between "A" and "b", so the paste lands there.
        e->setCursorPosition(1);
        QGuiApplication::clipboard()->setText("x:y/z?");
        e->paste();
        // The file name field drops ':', '/' and '?' from "x:y/z?", leaving "xyz"; the cursor ends
        // after what was inserted, at 1 + 3 = 4, against 1 + 6 = 7 in the other edits.
        QCOMPARE(e->text(), fileName ? QString("Axyzb") : QString("Ax:y/z?b"));
        QCOMPARE(e->cursorPosition(), fileName ? 4 : 7);
        QCOMPARE(W<QLabel>("lblFNTooLong")->isVisible(), fileName);
        // The short wait gives a box raised after the paste time to appear before the count is
        // checked.
        QTest::qWait(20);
        QCOMPARE(boxes_->shown.size(), std::size_t(0));
    }

    void authorCapture() {
        StartWindow();
        WalkNewTo("author");
        Edit("ebAuthorFirstName")->setText("  Jane ");
        Edit("ebAuthorLastName")->setText(" Doe");
        Edit("ebTitle")->setText(QString::fromUtf8("  Wuthering Heights \u20ac "));
        Edit("ebFN")->setText(QString::fromUtf8("  Br\u00f6nte book  "));
        Next()->click();
        // Names and title are trimmed when captured.
        QCOMPARE(Record().AuthorFirstName, std::string("Jane"));
        QCOMPARE(Record().AuthorLastName, std::string("Doe"));
        // The euro sign is stored in the title as the numeric reference &#8364;.
        QCOMPARE(Record().Title, std::string("Wuthering Heights &#8364;"));
        // The file name is trimmed and held as single-byte text: the ö is the single byte 0xF6
        // rather than its two UTF-8 bytes.
        QCOMPARE(Record().BaseName, std::string("Br\xf6nte book"));
        // The .lit and .opf names are BaseName with their extensions added.
        QCOMPARE(Record().LitFileName, std::string("Br\xf6nte book.lit"));
        QCOMPARE(Record().PackageFileName, std::string("Br\xf6nte book.opf"));
        // Back from the Description page enters the Content page, which captures again.
        Next()->click();
        // The Author page's field is changed while the Description page shows; the capture on
        // entering Content picks it up.
        Edit("ebFN")->setText("Other");
        Back()->click();
        QCOMPARE(Page(), QString("content"));
        QCOMPARE(Record().BaseName, std::string("Other"));
    }

    // ---- The Content page ----

    void contentCapture_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("expectedScheme");
        // "<generated>" means the value must be 24 digits.
        QTest::addColumn<QString>("expectedValue");  // "<generated>": 24 digits
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("editEnabled");
        QTest::addColumn<bool>("next");
        // With no scheme, the wizard uses its own scheme name and a generated value, and the
        // identifier edit and its caption are disabled.
        QTest::newRow("none") << "I don't have one" << "" << "Quillory" << "<generated>" << "Enter the identifier value:"
                              << false << true;
        // The typed value is trimmed when captured.
        QTest::newRow("ISBN typed") << "ISBN" << " 978-0-00 " << "ISBN" << "978-0-00" << "Enter the ISBN value:"
                                    << true << true;
        QTest::newRow("ISBN left empty") << "ISBN" << "" << "ISBN" << "" << "Enter the ISBN value:" << true << true;
        // A scheme typed by hand is used in the caption and captured as typed.
        QTest::newRow("a scheme typed by hand") << "Library no." << "42" << "Library no." << "42"
                                                << "Enter the Library no. value:" << true << true;
    }
    void contentCapture() {
        QFETCH(QString, scheme);
        QFETCH(QString, identifier);
        QFETCH(QString, expectedScheme);
        QFETCH(QString, expectedValue);
        QFETCH(QString, caption);
        QFETCH(bool, editEnabled);
        QFETCH(bool, next);
        StartWindow();
        WalkNewTo("content");
        QComboBox* schemes = W<QComboBox>("cbIdentifierScheme");
        // findText returns -1 for a scheme typed by hand, so it is put in as the box's edit text
        // instead.
        const int index = schemes->findText(scheme);
        if (index >= 0)
            schemes->setCurrentIndex(index);
        else
            schemes->setEditText(scheme);
        QCOMPARE(W<QLabel>("lblIdentifier")->text(), caption);
        QCOMPARE(Edit("ebIdentifier")->isEnabled(), editEnabled);
        QCOMPARE(W<QLabel>("lblIdentifier")->isEnabled(), editEnabled);
        // Keys are sent only when there is text to type, so an empty identifier leaves the edit
        // untouched.
        if (!identifier.isEmpty()) QTest::keyClicks(Edit("ebIdentifier"), identifier);
        QCOMPARE(Next()->isEnabled(), next);
        Next()->click();
        QCOMPARE(Page(), QString("description"));
        QCOMPARE(QString::fromStdString(Record().IdentifierScheme), expectedScheme);
        if (expectedValue == "<generated>") {
            QCOMPARE(Record().IdentifierValue.size(), std::size_t(24));
            // The value must be exactly 24 digits, with nothing else.
            QVERIFY(QString::fromStdString(Record().IdentifierValue).contains(QRegularExpression("^[0-9]{24}$")));
        } else {
            QCOMPARE(QString::fromStdString(Record().IdentifierValue), expectedValue);
        }
        // Type and language keep their defaults, and the language is captured as the code in
        // brackets.
        QCOMPARE(Record().DocType, std::string("Manuscript.Novel"));
        QCOMPARE(Record().Language, std::string("en-us"));
    }

    void identifierEdits() {
        StartWindow();
        WalkNewTo("content");
        QComboBox* schemes = W<QComboBox>("cbIdentifierScheme");
        QLineEdit* id = Edit("ebIdentifier");
        schemes->setCurrentIndex(schemes->findText("ISBN"));
        QTest::keyClicks(id, "12");
        QVERIFY(Next()->isEnabled());
        // Deleting both typed digits leaves an empty ISBN, which disables Next.
        QTest::keyClick(id, Qt::Key_Backspace);
        QTest::keyClick(id, Qt::Key_Backspace);
        QVERIFY(!Next()->isEnabled());
        // Choosing "I don't have one" keeps the text and does not enable Next again.
        QTest::keyClicks(id, "97");
        schemes->setCurrentIndex(0);
        QVERIFY(!id->isEnabled());
        QCOMPARE(id->text(), QString("97"));
        schemes->setCurrentIndex(schemes->findText("DOI"));
        // End changes no text; the key in the edit is what makes the page re-check Next after the
        // scheme change.
        QTest::keyClick(id, Qt::Key_End);
        QVERIFY(Next()->isEnabled());
        id->clear();
        QTest::keyClick(id, Qt::Key_End);
        QVERIFY(!Next()->isEnabled());
        schemes->setCurrentIndex(0);
        // Going back to no scheme with an empty edit does not enable Next again.
        QVERIFY(!Next()->isEnabled());
        // Entering the Description page makes the wizard's own identifier.
        QVERIFY(QMetaObject::invokeMethod(form_.get(), "btnNextClick"));
        QCOMPARE(Record().IdentifierScheme, std::string("Quillory"));
        QCOMPARE(Record().IdentifierValue.size(), std::size_t(24));
    }

    void languageAndType() {
        StartWindow();
        WalkNewTo("content");
        QComboBox* languages = W<QComboBox>("cbLanguage");
        languages->setCurrentIndex(languages->findText("French - Canada  [fr-ca]"));
        // A chosen entry is captured at once, as the code in its brackets.
        QCOMPARE(Record().Language, std::string("fr-ca"));
        languages->setEditText("Klingon");
        // Text without brackets gives an empty language.
        QCOMPARE(Record().Language, std::string(""));
        languages->setEditText("Old English [ang]");
        W<QComboBox>("cbDocType")->setEditText(" My own type ");
        Next()->click();
        // "Old English [ang]" has only one blank before the bracket and still gives "ang".
        QCOMPARE(Record().Language, std::string("ang"));
        // The content type is captured exactly as typed, blanks included.
        QCOMPARE(Record().DocType, std::string(" My own type "));
    }

    // ---- The Description page ----

    void descriptionNext() {
        StartWindow();
        WalkNewTo("content");
        // Blank-only texts are set before Back and Next re-enter the Description page, so its
        // entry check sees them.
        Edit("ebDescription")->setText("  ");
        Edit("ebCoverage")->setText(" ");
        Back()->click();
        Next()->click();
        Next()->click();
        QCOMPARE(Page(), QString("description"));
        // The page says what it asks for: both texts, or neither.
        QCOMPARE(W<QLabel>("lblDescriptionNote")->text(),
                 QString("Description and coverage go together: give both, or neither."));
        // Blanks only are no text: a book without both goes on.
        QVERIFY(Next()->isEnabled());
        QTest::keyClicks(Edit("ebCoverage"), " ");
        // A coverage of blanks only still counts as no text.
        QVERIFY(Next()->isEnabled());
        // One without the other holds Next back.
        QTest::keyClicks(Edit("ebCoverage"), "x");
        QVERIFY(!Next()->isEnabled());
        QTest::keyClicks(Edit("ebDescription"), "y");
        QVERIFY(Next()->isEnabled());
        Edit("ebDescription")->clear();
        QVERIFY(!Next()->isEnabled());
        // Re-entered with a coverage and no description: disabled.
        Back()->click();
        Next()->click();
        // On entry the page sees a coverage without a description and disables Next.
        QVERIFY(!Next()->isEnabled());
        Edit("ebCoverage")->clear();
        QVERIFY(Next()->isEnabled());
        Next()->click();
        QCOMPARE(Page(), QString("documents"));
    }

    void descriptionCapture() {
        StartWindow();
        WalkNewTo("description");
        QListWidget* subjects = W<QListWidget>("lbSubjects");
        // The indices follow the order of the subjects fixture.
        subjects->item(67)->setCheckState(Qt::Checked);  // Religion
        subjects->item(0)->setCheckState(Qt::Checked);   // Adults only
        subjects->item(40)->setCheckState(Qt::Checked);  // Literature
        Edit("ebDescription")->setText(" A tale ");
        Edit("ebCoverage")->setText("Yorkshire  ");
        Next()->click();
        QCOMPARE(Page(), QString("documents"));
        // Subjects are captured in list order, not in the order they were ticked: items 67, 0 and
        // 40 become Adults only, Literature and Religion.
        QCOMPARE(Record().Subjects, StringList({"Adults only", "Literature", "Religion"}));
        // Unlike the author names, description and coverage are kept untrimmed.
        QCOMPARE(Record().Description, std::string(" A tale "));
        QCOMPARE(Record().Coverage, std::string("Yorkshire  "));
        // Nothing ticked: an empty list at the next capture.
        for (int i : {0, 40, 67}) subjects->item(i)->setCheckState(Qt::Unchecked);
        Back()->click();
        Next()->click();
        // Unticking everything captures an empty list on the next entry.
        QVERIFY(Record().Subjects.Empty());
    }
};

// QTEST_MAIN supplies main and the application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WizardTest)
#include "WizardTest.moc"
