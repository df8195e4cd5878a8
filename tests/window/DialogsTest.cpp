/*
 * Tests the log viewer and FindFirstErrorEntry, which locates the first error entry in a compiler
 * log. The table test checks that function's start and length over logs with CRLF line ends. The
 * viewer test checks that TViewLog shows that range in bold red, opens with the cursor at the top,
 * and keeps its title and size. The last tests check ShowLogViewer's answer when there is no log,
 * and that Close accepts the dialog.
 */
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QPushButton>
#include <QtTest>

#include "publish/window/ViewLog01.h"
#include "support/TempDir.h"

using namespace quillory;

namespace {
// The bold red runs of the shown log, one per text fragment, joined by "|".
QString MarkedText(QTextEdit* log) {
    QStringList runs;
    // Each line is its own block, so a range covering two lines comes back as two runs.
    for (QTextBlock b = log->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().fontWeight() == QFont::Bold && f.charFormat().foreground().color() == QColor(255, 0, 0))
                runs << f.text();
        }
    return runs.join('|');
}
}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void errorRangeTable_data() {
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        // Third line starts the error; entries separated by single blank lines: the error,
        // the blank line, the next entry and the CR of the following blank line.
        QTest::newRow("entry after") << "[ERROR_PACKAGE]\r\n\r\nERROR: a\r\n\r\nNext\r\n\r\nLast" << 19 << 17;
        // "x" and two CRLFs take 5 characters, so the error starts at 5. The range "error: a" (8)
        // + CRLF CRLF (4) + "b" (1) + the CR (1) is 14 characters long.
        QTest::newRow("lower case") << "x\r\n\r\nerror: a\r\n\r\nb\r\n\r\nc" << 5 << 14;
        QTest::newRow("no error") << "[ERROR_NONE]\r\n\r\nall fine" << 0 << 0;
        // With no blank line after the next entry, no CR is counted: 8 + 4 + 1 = 13.
        QTest::newRow("one separator after") << "x\r\n\r\nERROR: a\r\n\r\nb" << 5 << 13;
        QTest::newRow("last entry") << "x\r\n\r\nERROR: a" << 5 << 8;
    }
    void errorRangeTable() {
        QFETCH(QString, log);
        QFETCH(int, start);
        QFETCH(int, length);
        const LogMark m = FindFirstErrorEntry(log.toStdString());
        QCOMPARE(m.start, start);
        QCOMPARE(m.length, length);
    }

    void viewerMarksOnlyTheFirstErrorAndOpensAtTheTop() {
        std::string log = "[ERROR_PACKAGE]\r\n\r\n";
        // Sixty warnings put the error far from the start, so position 0 shows the viewer did not
        // move the cursor to the mark. The error line's non-ASCII character, given as UTF-8 bytes,
        // must reach the shown text intact.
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

    void missingLogIsReportedToTheCaller() {
        test::TempDir d;
        // The temporary folder is empty, so there is no log to show, and the call must answer
        // false.
        QVERIFY(!ShowLogViewer(nullptr, d.path()));
    }

    void closeButtonEndsTheDialog() {
        TViewLog w;
        w.show();
        auto* close = w.findChild<QPushButton*>("Button1");
        QCOMPARE(close->text(), QString("Close"));
        close->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
