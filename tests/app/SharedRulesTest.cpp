// The inputs of tests/fixtures/rules/new-book.txt given to the window: the verdicts and
// messages quillory-publish gives for the same inputs (tests/cli/cli_test.sh rules).
#include <QFile>

#include "PageTest.h"

using namespace quillory;
using namespace quillory::testing;

namespace {

// "n*300" is 300 letters n; any other text stands for itself.
std::string Expanded(const QString& text) {
    // Only a text with exactly one '*' and a single character before it is expanded: "n*300"
    // splits into "n" and "300", giving 300 copies of 'n'; "ab*3" and "a*b*c" pass through
    // unchanged, and a count that is not a number gives an empty string.
    const QStringList parts = text.split('*');
    if (parts.size() == 2 && parts[0].size() == 1) return std::string(parts[1].toUInt(), parts[0][0].toLatin1());
    return text.toStdString();
}

// The mark picks the bytes around one fixed line of story: "utf16" follows every byte with a zero
// byte, "binary" puts 64 bytes (seven header bytes and 57 zeros) before it, and any other mark
// wraps it in a small HTML page.
std::string DocumentBytes(const QString& mark) {
    const std::string story = "Once upon a time there was a ferry across the bay.\r\n";
    if (mark == "utf16") {
        std::string wide;
        for (char c : story) wide += std::string{c, '\0'};
        return wide;
    }
    if (mark == "binary") return std::string("\x7F" "ELF\x02\x01\x01", 7) + std::string(57, '\0') + story;
    return "<html><body><p>" + story + "</p></body></html>";
}

}  // namespace

class SharedRulesTest : public PageTest {
    Q_OBJECT

    // A new e-book's Title and Author page, filled in.
    void ToAuthorPage() {
        Next()->click();  // source
        Next()->click();  // author
        Edit("ebAuthorFirstName")->setText("A");
        Edit("ebAuthorLastName")->setText("B");
        Edit("ebTitle")->setText("T");
    }

private slots:
    void init() { SetUpWindow(); }
    void cleanup() { TearDownWindow(); }

    void sameVerdictsAsTheCommandLine_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("verdict");
        QFile file(QUILLORY_FIXTURES "/rules/new-book.txt");
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        int rows = 0;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            // Blank lines, including the one after a final newline, and lines starting with '#'
            // are not rows.
            if (line.isEmpty() || line.startsWith('#')) continue;
            const QStringList fields = line.split('|');
            QCOMPARE(fields.size(), 3);
            // The running number keeps row names distinct when two lines share kind and input.
            QTest::newRow(qPrintable(QString::number(++rows) + " " + fields[0] + " " + fields[1]))
                << fields[0] << fields[1] << fields[2];
        }
        // Stops an empty or all-comment fixture from passing with no rows at all.
        QVERIFY(rows > 0);
    }
    void sameVerdictsAsTheCommandLine() {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, verdict);
        const bool refused = verdict.startsWith("refused: ");
        // section with only a start index keeps everything after the first ": ", so "refused: A:
        // B" gives "A: B".
        const std::string message = verdict.section(": ", 1).toStdString();
        if (kind == "documents") {
            WalkToDocuments();
            std::vector<std::string> paths;
            // Each space-separated word is name:mark, e.g. "a.htm:utf16" writes a.htm with the
            // UTF-16 bytes.
            for (const QString& file : input.split(' ')) {
                const std::string name = file.section(':', 0, 0).toStdString();
                WriteBook(name, DocumentBytes(file.section(':', 1)));
                paths.push_back(Book(name));
            }
            AddDocuments(paths);
            if (refused) {
                QCOMPARE(Shown().size(), std::size_t(1));
                // rfind at position 0 tests that the shown text starts with the message.
                QVERIFY2(Shown()[0].rfind(message, 0) == 0, Shown()[0].c_str());
            } else {
                QVERIFY(Shown().empty());
                // For an accepted verdict the message is the space-separated list of lines the
                // documents list must hold.
                QCOMPARE(Lines("lbAddDocs"), QString::fromStdString(message).split(' '));
            }
        } else if (kind == "file-name") {
            ToAuthorPage();
            Edit("ebFN")->setText(QString::fromStdString(Expanded(input)));
            QCOMPARE(Next()->isEnabled(), !refused);
            const QLabel* label = W<QLabel>("lblFNTooLong");
            QCOMPARE(label->isVisible(), refused);
            if (refused) QVERIFY2(label->text().toStdString().rfind(message, 0) == 0, qPrintable(label->text()));
        } else if (kind == "description") {
            ToAuthorPage();
            Next()->click();  // content
            Next()->click();  // description
            QCOMPARE(Page(), QString("description"));
            // The input is "description / coverage"; the second section keeps everything after the
            // first " / " as the coverage.
            Edit("ebDescription")->setText(input.section(" / ", 0, 0));
            Edit("ebCoverage")->setText(input.section(" / ", 1));
            // The page keeps Next disabled; it shows no message.
            QCOMPARE(Next()->isEnabled(), !refused);
            QVERIFY(Shown().empty());
        } else {
            QFAIL(qPrintable("unknown kind " + kind));
        }
    }
};

QTEST_MAIN(SharedRulesTest)
#include "SharedRulesTest.moc"
