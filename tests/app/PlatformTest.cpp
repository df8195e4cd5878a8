// The window's platform layer and the metadata rules that need no window.
#include <QtTest>

#include "app/Metadata.h"
#include "platform/QtText.h"
#include "platform/ReaderDetection.h"
#include "platform/UserFolders.h"

using namespace quillory;

// Each private slot is a test. A slot ending in _data fills the rows that QtTest runs the slot of
// the same name against, once per row.
class PlatformTest : public QObject {
    Q_OBJECT

    static std::string Fixture(const char* sub) { return std::string(QUILLORY_FIXTURES) + "/app/" + sub; }

private slots:
    // Per these rows, characters up to 255 are held as single Latin-1 bytes. Anything above is
    // held as one decimal reference: 8364 for the euro sign, and 128512 for a character outside
    // the BMP.
    void textBridge_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("held");
        QTest::newRow("ascii") << QString("Wuthering Heights") << QByteArray("Wuthering Heights");
        QTest::newRow("latin-1") << QString::fromUtf8("Br\u00f6nte \u00e9t\u00e9") << QByteArray("Br\xf6nte \xe9t\xe9");
        QTest::newRow("euro") << QString::fromUtf8("5 \u20ac") << QByteArray("5 &#8364;");
        QTest::newRow("beyond the BMP") << QString::fromUtf8("\U0001F600!") << QByteArray("&#128512;!");
    }
    // Both directions are checked, so FromQString and ToQString must be exact inverses for every
    // row.
    void textBridge() {
        QFETCH(QString, shown);
        QFETCH(QByteArray, held);
        QCOMPARE(QByteArray::fromStdString(FromQString(shown)), held);
        QCOMPARE(ToQString(held.toStdString()), shown);
    }

    // Here &#65; and &#255; are at or below 255, &#; and &#9x; are malformed, and &#8364 lacks its
    // semicolon, so ToQString must leave all five as typed.
    void referencesTheModelDidNotMakeStayLiteral() {
        // Only references above 255 come from FromQString; the others are the user's text.
        QCOMPARE(ToQString("&#65; &#255; &#; &#9x; &#8364"), QString("&#65; &#255; &#; &#9x; &#8364"));
        // CRLF, a lone CR and a lone LF must each come out as a single LF.
        QCOMPARE(ToDisplayText("a\r\nb\rc\nd"), QString("a\nb\nc\nd"));
    }

    // The code is the text inside the first pair of brackets. A missing opening bracket counts
    // from the start, as "tlh] Klingon" shows. A missing closing bracket, an empty pair, or a
    // closing bracket before the opening one gives an empty code.
    void languageCode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("plain") << "Afar [aa]" << "aa";
        QTest::newRow("region") << "French - Canada  [fr-ca]" << "fr-ca";
        QTest::newRow("typed without brackets") << "Klingon" << "";
        QTest::newRow("no closing bracket") << "Klingon [tlh" << "";
        QTest::newRow("closing only") << "tlh] Klingon" << "tlh";
        QTest::newRow("empty brackets") << "Nothing []" << "";
        QTest::newRow("closing before opening") << "a]b[c" << "";
        QTest::newRow("first pair counts") << "x [ab] [cd]" << "ab";
    }
    void languageCode() {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(QString::fromStdString(LanguageCode(text.toStdString())), code);
    }

    // The rows reject an empty name, a name made only of dots, and a name holding a slash or a
    // colon. Dots between other characters are allowed.
    void usableBaseName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("usable");
        QTest::newRow("name") << "Jane Doe - Wuthering Heights" << true;
        QTest::newRow("inner dots") << "vol.1" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dots") << "..." << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("colon") << "a:b" << false;
    }
    void usableBaseName() {
        QFETCH(QString, name);
        QFETCH(bool, usable);
        QCOMPARE(IsUsableBaseName(name.toStdString()), usable);
    }

    // All nine characters listed in the message are stripped, leaving the letters between them.
    // The message is compared exactly as it stands, its spelling and CRLF included.
    void forbiddenCharacters() {
        QCOMPARE(RemoveForbiddenCharacters("a\\b/c:d*e?f\"g<h>i|j"), std::string("abcdefghij"));
        QCOMPARE(std::string(kForbiddenCharactersMessage),
                 std::string("The following chacters are not allowed:\r\n\\ / : * ? \" < > |"));
    }

    // Each row is a list of application folders, searched in order. A later folder's reader entry
    // can be hidden by an entry with the same id in an earlier folder.
    void readerDetection_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<bool>("installed");
        const QString reader = QString::fromStdString(Fixture("xdg-reader/applications/"));
        const QString plain = QString::fromStdString(Fixture("xdg-plain/applications/"));
        const QString hides = QString::fromStdString(Fixture("xdg-home-hides/applications/"));
        QTest::newRow("entry in a sub-folder declares it") << QStringList{plain, reader} << true;
        QTest::newRow("only in another group") << QStringList{plain} << false;
        QTest::newRow("hidden by the user's entry of the same id") << QStringList{hides, reader} << false;
        QTest::newRow("missing folders") << QStringList{"/nonexistent/applications/"} << false;
    }
    void readerDetection() {
        QFETCH(QStringList, folders);
        QFETCH(bool, installed);
        std::vector<std::string> list;
        for (const QString& f : folders) list.push_back(f.toStdString());
        QCOMPARE(IsMimeTypeHandled(list, kReaderMimeType), installed);
    }

    void applicationFoldersFollowXdg() {
        qputenv("XDG_DATA_HOME", "/home/someone/data");
        qputenv("XDG_DATA_DIRS", "/opt/share:/usr/share/");
        const std::vector<std::string> expected{"/home/someone/data/applications/", "/opt/share/applications/",
                                                "/usr/share/applications/"};
        QCOMPARE(ApplicationFolders(), expected);
        // These are the same fixtures as the detection rows, now found through the environment.
        // The variables set here stay set for any later slot in this process.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Fixture("xdg-plain")));
        qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(Fixture("xdg-reader")));
        QVERIFY(IsReaderInstalled());
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Fixture("xdg-home-hides")));
        QVERIFY(!IsReaderInstalled());
    }

    // This passes only if the machine running the test has a Documents folder that DocumentsFolder
    // can resolve, ending in a slash.
    void documentsFolderIsAFolder() {
        const std::string folder = DocumentsFolder();
        QVERIFY(!folder.empty());
        QCOMPARE(folder.back(), '/');
        QVERIFY(QDir(QString::fromStdString(folder)).exists());
    }
};

// QTEST_MAIN creates the application and runs every slot. The moc include is needed because this
// class, with its Q_OBJECT, is declared in the .cpp.
QTEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
