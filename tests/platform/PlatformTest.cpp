// The window's platform layer and the metadata rules that need no window.
#include <QtTest>

#include <QMessageBox>
#include <QPushButton>
#include <functional>

#include "book/Metadata.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/QtText.h"
#include "platform/Shell.h"
#include "platform/ReaderDetection.h"
#include "platform/UserFolders.h"

using namespace quillory;

namespace {

// Runs act on Qt's message box once it is shown (the box's own loop is running then).
void WhenMessageBoxOpens(std::function<void(QMessageBox*)> act) {
    // The timer has no parent and only stops and deletes itself once a visible box is found, so
    // act runs at most once.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        // ShowMessage blocks in the box's own event loop, and this timer fires inside that loop,
        // so the active modal widget is the box under test.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box can be the modal widget before it is shown; polling goes on until it is visible,
        // so key clicks reach a live window.
        if (!box || !box->isVisible()) return;
        poll->stop();
        // deleteLater rather than delete, because this lambda is running inside the timer's own
        // timeout signal.
        poll->deleteLater();
        act(box);
    });
    poll->start();
}

}  // namespace

// Each private slot is one Qt Test function; a slot ending in _data adds the rows that QFETCH
// reads in the slot of the same name without the suffix.
class PlatformTest : public QObject {
    Q_OBJECT

    static std::string Fixture(const char* sub) { return std::string(QUILLORY_FIXTURES) + "/app/" + sub; }

private slots:
    // Characters up to 255 are held as single bytes, and anything above as a decimal reference to
    // its code point: U+20AC gives &#8364;, and U+1F600 gives the single &#128512; rather than two
    // surrogate references.
    void textBridge_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("held");
        QTest::newRow("ascii") << QString("Wuthering Heights") << QByteArray("Wuthering Heights");
        QTest::newRow("latin-1") << QString::fromUtf8("Br\u00f6nte \u00e9t\u00e9") << QByteArray("Br\xf6nte \xe9t\xe9");
        QTest::newRow("euro") << QString::fromUtf8("5 \u20ac") << QByteArray("5 &#8364;");
        QTest::newRow("beyond the BMP") << QString::fromUtf8("\U0001F600!") << QByteArray("&#128512;!");
    }
    void textBridge() {
        QFETCH(QString, shown);
        QFETCH(QByteArray, held);
        // Both directions are checked, so each row is a round trip between the held bytes and the
        // shown text.
        QCOMPARE(QByteArray::fromStdString(FromQString(shown)), held);
        QCOMPARE(ToQString(held.toStdString()), shown);
    }

    void referencesTheModelDidNotMakeStayLiteral() {
        // Only references above 255 come from FromQString; the others are the user's text.
        QCOMPARE(ToQString("&#65; &#255; &#; &#9x; &#8364"), QString("&#65; &#255; &#; &#9x; &#8364"));
        // CRLF and a lone CR each become one LF, so "a\r\nb\rc\nd" gives four lines.
        QCOMPARE(ToDisplayText("a\r\nb\rc\nd"), QString("a\nb\nc\nd"));
    }

    // The rows require the code to run from just after the first '[' (or from the start when there
    // is none) up to the next ']'; with no such ']', or nothing between, the code is empty.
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

    // The rows refuse an empty name, any name starting with a dot, and names holding '/' or ':',
    // while dots inside a name are allowed.
    void usableBaseName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("usable");
        QTest::newRow("name") << "Jane Doe - Wuthering Heights" << true;
        QTest::newRow("inner dots") << "vol.1" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dots") << "..." << false;
        QTest::newRow("hidden") << ".hidden" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("colon") << "a:b" << false;
    }
    void usableBaseName() {
        QFETCH(QString, name);
        QFETCH(bool, usable);
        QCOMPARE(IsUsableBaseName(name.toStdString()), usable);
    }

    void forbiddenCharacters() {
        // Each of the nine characters is dropped, and the text between them is kept in order.
        QCOMPARE(RemoveForbiddenCharacters("a\\b/c:d*e?f\"g<h>i|j"), std::string("abcdefghij"));
        QCOMPARE(std::string(kForbiddenCharactersMessage),
                 std::string("The following characters are not allowed:\r\n\\ / : * ? \" < > |"));
    }

    // The order of the folders matters: the entry in xdg-home-hides, listed first, hides the
    // reader's entry of the same id. A folder that does not exist gives false instead of an error.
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

    // ApplicationFolders appends "applications/" to XDG_DATA_HOME and then to each colon-separated
    // entry of XDG_DATA_DIRS, without doubling an existing trailing slash.
    void applicationFoldersFollowXdg() {
        qputenv("XDG_DATA_HOME", "/home/someone/data");
        qputenv("XDG_DATA_DIRS", "/opt/share:/usr/share/");
        const std::vector<std::string> expected{"/home/someone/data/applications/", "/opt/share/applications/",
                                                "/usr/share/applications/"};
        QCOMPARE(ApplicationFolders(), expected);
        // A PATH of the test's own: calibre's viewer is there only when the test puts it.
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir bin;
        // The PATH is only an empty temporary folder, so the detection below can rely only on the
        // fixture's desktop entries.
        qputenv("PATH", QFile::encodeName(bin.path()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Fixture("xdg-plain")));
        qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(Fixture("xdg-reader")));
        QVERIFY(IsReaderInstalled());
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Fixture("xdg-home-hides")));
        QVERIFY(!IsReaderInstalled());
        // calibre's viewer on the PATH, registered for nothing, reads the books.
        QFile viewer(bin.path() + "/ebook-viewer");
        QVERIFY(viewer.open(QIODevice::WriteOnly));
        viewer.write("#!/bin/sh\nexit 0\n");
        viewer.close();
        // The owner's execute bit is needed for a PATH search to find the script.
        QVERIFY(viewer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const bool found = IsReaderInstalled();
        // PATH is restored before QVERIFY, since a failing QVERIFY returns at once and would leave
        // the temporary PATH in place.
        qputenv("PATH", path);
        QVERIFY(found);
    }

    // Qt's boxes: a Yes/No question is answered No by Enter and by Escape alone.
    void questionsAnswerNoByDefault_data() {
        QTest::addColumn<QString>("action");
        // The answer is held as an int, so the column needs no metatype for MessageAnswer.
        QTest::addColumn<int>("answer");
        QTest::newRow("Enter") << "Enter" << int(MessageAnswer::No);
        QTest::newRow("Escape") << "Escape" << int(MessageAnswer::No);
        QTest::newRow("a click on Yes") << "Yes" << int(MessageAnswer::Yes);
    }
    void questionsAnswerNoByDefault() {
        QFETCH(QString, action);
        QFETCH(int, answer);
        SetMessageBoxes(nullptr);
        QString shownText;
        // The handler must be armed before ShowMessage, which does not return until the box is
        // closed.
        WhenMessageBoxOpens([&](QMessageBox* box) {
            shownText = box->text();
            if (action == "Enter") QTest::keyClick(box, Qt::Key_Return);
            if (action == "Escape") QTest::keyClick(box, Qt::Key_Escape);
            if (action == "Yes") box->button(QMessageBox::Yes)->click();
        });
        const MessageAnswer got = ShowMessage(MessageKind::Confirmation, "Cancel now\r\nand lose all data?",
                                              MessageButtons::YesNo);
        // The box shows the text with its CRLF turned into LF.
        QCOMPARE(shownText, QString("Cancel now\nand lose all data?"));
        QCOMPARE(int(got), answer);
    }

    // The desktop's shell judges the desktop's opener by its exit: xdg-open starts even
    // where nothing can open the file. A stand-in xdg-open first on the PATH plays it.
    void desktopOpenerIsJudged_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("opened");
        QTest::newRow("folder opened") << "folder" << "exit 0" << true;
        QTest::newRow("no file manager") << "folder" << "exit 3" << false;
        QTest::newRow("reader failed to start") << "document" << "exit 4" << false;
        QTest::newRow("opener crashed") << "document" << "kill -9 $$" << false;
        // Some desktops keep the opener waiting as long as the program it started runs.
        QTest::newRow("reader still open") << "document" << "sleep 6" << true;
        QTest::newRow("web address opened") << "address" << "exit 0" << true;
        QTest::newRow("no web browser") << "address" << "exit 3" << false;
    }
    void desktopOpenerIsJudged() {
        QFETCH(QString, what);
        QFETCH(QString, opener);
        QFETCH(bool, opened);
        SetShell(nullptr);
        QTemporaryDir bin, place;
        const QString script = bin.path() + "/xdg-open";
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script writes its first argument, with no added newline, into "asked" beside itself
        // before the opener line runs, so the file exists in every row.
        f.write(("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/asked\"\n" + opener + "\n").toUtf8());
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);

        // An 8-bit name reaches the opener by its name on disk.
        const std::string folder = place.path().toStdString() + "/Sturm und Dr\xe4ng";
        QVERIFY(CreateFolder(folder));
        const std::string book = folder + "/Sturm.lit";
        WriteFileBytes(book, "ITOLITLS");
        const std::string address = "https://www.brindlecoe.example/quillory/README.html#publishing-commercial-books";
        const std::string asked = what == "folder" ? folder : what == "address" ? address : book;
        const bool got = what == "folder"    ? CurrentShell().OpenFolder(folder)
                         : what == "address" ? CurrentShell().OpenAddress(address)
                                             : CurrentShell().OpenDocument(book);
        qputenv("PATH", path);

        QCOMPARE(got, opened);
        QFile told(bin.path() + "/asked");
        QVERIFY(told.open(QIODevice::ReadOnly));
        // A web address must reach the opener unchanged, while folder and document paths must
        // arrive in their ToNativePath form.
        QCOMPARE(told.readAll(), QByteArray::fromStdString(what == "address" ? asked : ToNativePath(asked)));
    }

    void documentsFolderIsAFolder() {
        const std::string folder = DocumentsFolder();
        QVERIFY(!folder.empty());
        // The rest of the code can rely on the returned folder ending in '/'.
        QCOMPARE(folder.back(), '/');
        QVERIFY(QDir(QString::fromStdString(folder)).exists());
    }
};

// QTEST_MAIN supplies main and the application object that the message boxes need.
QTEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
