/*
 * Qt Test cases for the log viewer, the open-file dialog wrapper and the about box. Two doubles
 * stand in for the platform: ScriptedChooser answers file requests from a prepared list and keeps
 * the last request, and RecordingShell records what would be opened. The tests that install one
 * through SetFileChooser or SetShell set it back to null at their end, because the doubles are
 * locals. Marking in the log is checked through MarkedText, which reads formatting straight from
 * the QTextDocument.
 */
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QPushButton>
#include <QtTest>

#include <QLabel>
#include <QLineEdit>

#include "platform/PlatformError.h"
#include "platform/Shell.h"
#include "publish/Publication.h"
#include "publish/window/LogViewer.h"
#include "widgets/AboutBox.h"
#include "widgets/ShellDialogs.h"
#include "support/TempDir.h"

using namespace quillory;

namespace {
// The bold red runs of the shown log, one per text fragment, joined by "|".
QString MarkedText(QTextEdit* log) {
    // Every fragment of every block is visited in document order. Only fragments that are both
    // bold and pure red are kept.
    QStringList runs;
    for (QTextBlock b = log->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().fontWeight() == QFont::Bold && f.charFormat().foreground().color() == QColor(255, 0, 0))
                runs << f.text();
        }
    return runs.join('|');
}
// A file chooser that answers what the test says and remembers what it was asked.
struct ScriptedChooser : FileChooser {
    // An empty optional stands for a cancelled dialog. asked is overwritten on each call, so it
    // holds the latest request.
    std::optional<std::vector<std::string>> answer;
    OpenFileRequest asked;
    std::optional<std::vector<std::string>> ChooseFiles(const OpenFileRequest& r) override {
        asked = r;
        return answer;
    }
};

// Every open succeeds and is recorded in call order.
struct RecordingShell : Shell {
    std::vector<std::string> opened;
    bool OpenAddress(const std::string& a) override { opened.push_back(a); return true; }
    bool OpenDocument(const std::string& p) override { opened.push_back(p); return true; }
    bool OpenFolder(const std::string& f) override { opened.push_back(f); return true; }
};
}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    // start and length are character offsets into the log. The "[ERROR_...]" header line does not
    // count as an error, as the "no error" row shows.
    void errorRangeTable_data() {
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        // Third line starts the error; entries separated by single blank lines: the error,
        // the blank line, the next entry and the CR of the following blank line.
        QTest::newRow("entry after") << "[ERROR_PACKAGE]\r\n\r\nERROR: a\r\n\r\nNext\r\n\r\nLast" << 19 << 17;
        // "x\r\n\r\n" is 5 characters, so the error starts at 5. The length is 14: "error: a" (8),
        // "\r\n\r\n" (4), "b" (1) and "\r" (1). Lower-case "error:" is found too.
        QTest::newRow("lower case") << "x\r\n\r\nerror: a\r\n\r\nb\r\n\r\nc" << 5 << 14;
        QTest::newRow("no error") << "[ERROR_NONE]\r\n\r\nall fine" << 0 << 0;
        // With no blank line after "b", the range is 8 + 4 + 1 = 13. With no entry after the error
        // at all, it is the error alone, 8.
        QTest::newRow("one separator after") << "x\r\n\r\nERROR: a\r\n\r\nb" << 5 << 13;
        QTest::newRow("last entry") << "x\r\n\r\nERROR: a" << 5 << 8;
    }
    void errorRangeTable() {
        QFETCH(QString, log);
        QFETCH(int, start);
        QFETCH(int, length);
        // These logs are ASCII, so byte offsets and QString offsets agree.
        const LogMark m = FindFirstErrorEntry(log.toStdString());
        QCOMPARE(m.start, start);
        QCOMPARE(m.length, length);
    }

    // Sixty warning entries put the error far down the log. The error entry and the entry after it
    // are marked, but the later ERROR is not, and the cursor stays at 0 with no selection.
    void viewerMarksOnlyTheFirstErrorAndOpensAtTheTop() {
        std::string log = "[ERROR_PACKAGE]\r\n\r\n";
        for (int i = 0; i < 60; ++i) log += "WARNING: filler " + std::to_string(i) + "\r\n\r\n";
        log += "ERROR: ch1.xhtml line 3: bad \xE2\x80\x99quote\r\n\r\nsecond entry\r\n\r\nERROR: later\r\n\r\nsum";
        TViewLog w;
        w.SetLogText(log);
        auto* edit = w.findChild<QTextEdit*>("Log");
        QVERIFY(edit);
        QCOMPARE(MarkedText(edit), QString::fromUtf8("ERROR: ch1.xhtml line 3: bad \xE2\x80\x99quote|second entry"));
        QCOMPARE(edit->textCursor().position(), 0);
        QVERIFY(!edit->textCursor().hasSelection());
        QCOMPARE(w.windowTitle(), QString("View Log"));
        QCOMPARE(w.size(), QSize(545, 353));
    }

    // A log of many megabytes: the viewer reads its head only, says so, and still marks
    // the first error.
    void hugeLogIsShownCutWithANotice() {
        // The log has 40 << 20 bytes of filler after its first entries.
        test::TempDir d;
        std::string log = "[ERROR_PACKAGE]\n\nERROR: a.xhtml: first\n\nnext entry\n\n";
        log += std::string(40 << 20, 'w');
        d.write("Kestrune.log", log);
        QString shown, marked;
        // The viewer runs modally, so this timer callback fires inside its loop, reads the shown
        // and marked text, and accepts the dialog so that ShowLogViewer can return.
        QTimer::singleShot(0, [&] {
            auto* viewer = qobject_cast<TViewLog*>(QApplication::activeModalWidget());
            if (!viewer) return;
            shown = viewer->LogText();
            marked = MarkedText(viewer->findChild<QTextEdit*>("Log"));
            viewer->accept();
        });
        // ShowLogViewer is given the folder; the notice below names Kestrune.log inside it.
        QVERIFY(ShowLogViewer(nullptr, d.path()));
        // The shown text must stay within kLogShownBytes plus room for the notice.
        QVERIFY(shown.size() < int(kLogShownBytes) + 400);
        QVERIFY(shown.endsWith(QString::fromUtf8("\xE2\x80\xA6 The log is longer than 1 MB; only its beginning is shown "
                                                 "here. The whole log is \"") +
                               QString::fromStdString(d.path()) + "Kestrune.log\"."));
        QCOMPARE(marked, QString("ERROR: a.xhtml: first|next entry"));
    }

    // With no log file in the folder, the call must answer false.
    void missingLogIsReportedToTheCaller() {
        test::TempDir d;
        QVERIFY(!ShowLogViewer(nullptr, d.path()));
    }

    void closeButtonEndsTheDialog() {
        TViewLog w;
        w.show();
        auto* close = w.findChild<QPushButton*>("Button1");
        QCOMPARE(close->text(), QString("Close"));
        close->click();
        // The button named Button1, captioned Close, must end the dialog as Accepted.
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }

    void openDialogResults() {
        ScriptedChooser chooser;
        SetFileChooser(&chooser);
        TOpenFileDialog& d = OpenDialogSettings;
        // OpenDialogSettings is global state, so it is reset first to keep earlier tests from
        // leaking into this one.
        d = TOpenFileDialog{};
        // The Documents page's Add: several files allowed.
        d.MultiSelect = 1;
        d.DefaultExt = "xhtml";
        d.Filter = "Pages (htm, html, txt, xhtml, xml)|*.htm;*.html;*.txt;*.xhtml;*.xml";
        d.FilterIndex = 0;
        d.InitialDir = "/books/";
        d.DialogTitle = "Open Documents";
        chooser.answer = std::vector<std::string>{"/books/one.htm"};
        // For a single file, FileName and Files are both that path with no break. The Qt filter is
        // the caption with its parenthesised part replaced by the patterns, joined by spaces.
        QVERIFY(ExecuteOpenDialog());
        QCOMPARE(d.FileName, std::string("/books/one.htm"));
        QCOMPARE(d.Files, std::string("/books/one.htm"));
        QCOMPARE(d.FileCount, 1);
        QCOMPARE(d.FilterIndex, 0);
        QVERIFY(chooser.asked.multiSelect);
        QCOMPARE(chooser.asked.nameFilters, std::vector<std::string>{"Pages (*.htm *.html *.txt *.xhtml *.xml)"});

        // The chosen UTF-8 name maps to 8 bits. Files holds one CRLF-terminated line per file,
        // FileName is the first file, and the request carried the previous FileName.
        chooser.answer = std::vector<std::string>{"/books/a.htm", "/books/Caf\xC3\xA9.txt", "/books/c.xhtml"};
        QVERIFY(ExecuteOpenDialog());
        QCOMPARE(chooser.asked.fileName, std::string("/books/one.htm"));  // the last choice in the name box
        QCOMPARE(d.Files, std::string("/books/a.htm\r\n/books/Caf\xE9.txt\r\n/books/c.xhtml\r\n"));
        QCOMPARE(d.FileName, std::string("/books/a.htm"));
        QCOMPARE(d.FileCount, 3);
        QCOMPARE(d.FilterIndex, 1);

        // A cancel clears FileName and sets FileCount to 0.
        chooser.answer.reset();  // cancelled
        QVERIFY(!ExecuteOpenDialog());
        QCOMPARE(d.FileName, std::string());
        QCOMPARE(d.FileCount, 0);

        // A Browse button sets only these; title and default extension stay from Add.
        d.MultiSelect = 0;
        d.Filter = "Open Ebook Package file (*.opf)|*.opf";
        d.InitialDir = "/pkg/";
        // Bytes that are not valid UTF-8 must throw PlatformError and leave FileCount at 0. Title
        // and default extension are kept from the earlier setup, and the name box is empty after
        // the cancel.
        chooser.answer = std::vector<std::string>{"/pkg/\xE4\xB9.opf"};  // not UTF-8: cannot be mapped
        QVERIFY_THROWS_EXCEPTION(PlatformError, ExecuteOpenDialog());
        QCOMPARE(chooser.asked.title, std::string("Open Documents"));
        QCOMPARE(chooser.asked.defaultExt, std::string("xhtml"));
        QCOMPARE(chooser.asked.fileName, std::string());
        QVERIFY(!chooser.asked.multiSelect);
        QCOMPARE(chooser.asked.nameFilters, std::vector<std::string>{"Open Ebook Package file (*.opf)"});
        QCOMPARE(d.FileCount, 0);
        // Valid UTF-8 beyond 8 bits is kept as a numeric reference here, where ListFiles refuses
        // such a name.
        chooser.answer = std::vector<std::string>{"/pkg/\xE4\xB9\xA6.opf"};  // beyond Latin-1: held as a reference
        QVERIFY(ExecuteOpenDialog());
        QCOMPARE(d.FileName, std::string("/pkg/&#20070;.opf"));
        SetFileChooser(nullptr);
    }

    void aboutBoxPlacement() {
        const QSize screen(1024, 768), about(309, 210);
        // The box is centred over the rectangle with integer halves: (495 - 309) / 2 = 93 and (353
        // - 210) / 2 = 71.
        QCOMPARE(PlaceOverRect(QRect(100, 100, 495, 353), about, screen), QPoint(100 + 93, 100 + 71));
        // It is then kept 20 pixels inside the screen: past the right edge x becomes 1024 - 309 -
        // 20 = 695, past the bottom y becomes 768 - 210 - 20 = 538, and negative coordinates
        // become 20.
        QCOMPARE(PlaceOverRect(QRect(900, 100, 495, 353), about, screen), QPoint(1024 - 309 - 20, 171));
        QCOMPARE(PlaceOverRect(QRect(-400, -300, 495, 353), about, screen), QPoint(20, 20));
        QCOMPARE(PlaceOverRect(QRect(100, 700, 495, 353), about, screen), QPoint(193, 768 - 210 - 20));
    }

    void aboutBoxTextFocusAndWebpage() {
        RecordingShell shell;
        SetShell(&shell);
        TAboutBox box;
        box.SetTexts(ProductTitle(), ProductTagline, CreditsText, "https://example.invalid/q?software=Quillory");
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.windowTitle(), QString());
        auto* text = box.findChild<QTextEdit*>("reAbout");
        const QString all = text->toPlainText();
        QVERIFY(all.startsWith(QString(ProductTagline) + "\n\n"));
        // The credits' CRLF breaks show as LF in the plain text. Two blank lines separate the
        // credits from the closing sentence.
        QVERIFY(all.endsWith(QString(CreditsText).replace("\r\n", "\n") + "\n\n\n" + AboutClosingSentence));
        QVERIFY(all.contains("Independent JPEG Group"));
        QVERIFY(box.findChild<QLabel*>("lblTitle")->text().startsWith("Quillory "));
        // A click in the read-only text must move focus to the line edit named ebDummy.
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(QApplication::focusWidget(), box.findChild<QLineEdit*>("ebDummy"));
        QVERIFY(text->isReadOnly());
        // The webpage button passes the address given to SetTexts to the shell and leaves the box
        // open.
        box.findChild<QPushButton*>("btnWebpage")->click();
        QCOMPARE(shell.opened, std::vector<std::string>{"https://example.invalid/q?software=Quillory"});
        QVERIFY(box.isVisible());
        box.findChild<QPushButton*>("btnClose")->click();
        QVERIFY(!box.isVisible());
        SetShell(nullptr);
    }
};

// QTEST_MAIN creates the application object that the widgets need and runs each private slot.
// errorRangeTable takes one run per row from errorRangeTable_data.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
