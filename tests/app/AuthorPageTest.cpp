// The Title and Author page: a file name that the disk cannot take (counted in bytes of
// UTF-8, as the file system stores it) keeps Next disabled and is told once, under the
// name, instead of failing at the end of the publication.
#include "PageTest.h"

using namespace quillory;
using namespace quillory::testing;

class AuthorPageTest : public PageTest {
    Q_OBJECT

    QLabel* TooLong() const { return W<QLabel>("lblFNTooLong"); }

private slots:
    void init() { SetUpWindow(); }
    void cleanup() { TearDownWindow(); }

    void fileNameTooLongForTheDisk_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("extraBytes");  // bytes of the longest name beyond what the disk takes
        // "Jane Doe - " and ".opf" take 15 bytes around the title.
        const int room = static_cast<int>(MaxNameLength(QDir::tempPath().toStdString() + "/")) - 15;
        QTest::newRow("a short title") << QString("Crossing") << -(room - 8);
        QTest::newRow("the longest title that fits") << QString(room, 'a') << 0;
        QTest::newRow("one letter more") << QString(room + 1, 'a') << 1;
        // "\u0142" takes two bytes on disk: half as many letters fit.
        QTest::newRow("letters beyond Latin-1 count their bytes") << QString(room / 2 + 1, QChar(0x142))
                                                                  << (room / 2 + 1) * 2 - room;
    }
    void fileNameTooLongForTheDisk() {
        QFETCH(QString, title);
        QFETCH(int, extraBytes);
        Next()->click();  // source
        Next()->click();  // author
        QCOMPARE(Page(), QString("author"));
        Edit("ebAuthorFirstName")->setText("Jane");
        Edit("ebAuthorLastName")->setText("Doe");
        Edit("ebTitle")->setText(title);
        const bool tooLong = extraBytes > 0;
        QCOMPARE(Next()->isEnabled(), !tooLong);
        QCOMPARE(TooLong()->isVisible(), tooLong);
        QVERIFY(boxes_->shown.empty());  // said on the page, never in a box per key
        if (!tooLong) return;
        QVERIFY2(TooLong()->text().contains("This file name is too long for the disk"), qPrintable(TooLong()->text()));
        Picture("author-name-too-long");

        // Shortened by hand in the file name: Next comes back and the text goes.
        Edit("ebFN")->setText("Jane Doe - Short");
        QVERIFY(Next()->isEnabled());
        QVERIFY(!TooLong()->isVisible());
        Next()->click();
        QCOMPARE(Page(), QString("content"));
        QCOMPARE(Record().PackageFileName, std::string("Jane Doe - Short.opf"));
    }
};

QTEST_MAIN(AuthorPageTest)
#include "AuthorPageTest.moc"
