// The wizard for people who use a screen reader or the keyboard alone: on every page each
// control the keyboard can reach has an accessible name, Tab runs through the page in
// reading order, and the keyboard alone walks a new e-book from the Intro page to a
// published book, the help pages and their way back included.
#include "app/PageTest.h"

#include <QAccessible>
#include <QComboBox>

#include "publish/Publication.h"

using namespace quillory;
using quillory::testing::FixtureBook;
using quillory::testing::PublishingWindowTest;
using quillory::testing::ScriptedColorChooser;

class AccessibilityTest : public PublishingWindowTest {
    Q_OBJECT

    std::string SavedBook() const {
        return home_->path().toStdString() + "/Documents/Jane Doe - Crossing/Jane Doe - Crossing.lit";
    }

    // A key pressed where the keyboard focus is, as a person presses it.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focused = form_->focusWidget();
        QTest::keyClick(focused ? focused : form_.get(), Qt::Key(key), modifiers);
    }
    void Type(const char* text) { QTest::keyClicks(form_->focusWidget(), QString::fromLatin1(text)); }
    QString Focused() const { return form_->focusWidget() ? form_->focusWidget()->objectName() : QString(); }

    // The shown page's controls the keyboard reaches with Tab, in the order it visits
    // them (the frame's three buttons keep their own order: Next, Back, Cancel).
    QList<QWidget*> TabStops() const {
        QList<QWidget*> stops;
        for (QWidget* w = form_->nextInFocusChain(); w != form_.get(); w = w->nextInFocusChain()) {
            const bool frameButton = w->objectName() == "btnNext" || w->objectName() == "btnBack" ||
                                     w->objectName() == "btnCancel";
            if (!frameButton && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                !w->focusProxy())
                stops << w;
        }
        return stops;
    }

    // Every shown control that takes the focus (by Tab, click or arrow keys) has a name a
    // screen reader can say.
    void CheckNames() {
        for (QWidget* w : form_->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus || w->focusProxy()) continue;
            QAccessibleInterface* control = QAccessible::queryAccessibleInterface(w);
            QVERIFY2(control, qPrintable(w->objectName()));
            QVERIFY2(!control->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable("no name for " + w->objectName() + " (" + w->metaObject()->className() +
                                ") on the page " + Page()));
        }
    }

    // Tab visits the page's controls as they are read: row by row from the top, and
    // from the left within a row (controls whose tops lie within 4 pixels share a row).
    void CheckReadingOrder() {
        const QList<QWidget*> stops = TabStops();
        QVERIFY2(!stops.isEmpty(), qPrintable(Page()));
        for (qsizetype i = 1; i < stops.size(); ++i) {
            const QPoint before = stops[i - 1]->mapTo(form_.get(), QPoint());
            const QPoint after = stops[i]->mapTo(form_.get(), QPoint());
            const bool sameRow = std::abs(after.y() - before.y()) <= 4;
            QVERIFY2(sameRow ? after.x() > before.x() : after.y() > before.y(),
                     qPrintable(stops[i - 1]->objectName() + " comes before " + stops[i]->objectName() +
                                " on the page " + Page()));
        }
    }

    void CheckPage(const char* page) {
        QCOMPARE(Page(), QString(page));
        CheckNames();
        CheckReadingOrder();
    }

private slots:
    void initTestCase() { UseFixtureReader(); }
    // A home of its own: the documents folder the book is saved in.
    void init() { SetUpHomeAndWindow(); }
    void cleanup() { TearDownHomeAndWindow(); }

    void theKeyboardAlonePublishesABook() {
        InstallCompiler();
        ScriptedColorChooser colours;  // cancels every opening
        for (const std::string& name : ListFiles(FixtureBook()))
            QVERIFY(CopyFileReplacing(FixtureBook() + name, Book(name)));

        CheckNames();  // the Intro page: Next has the focus
        Press(Qt::Key_Return);
        CheckPage("source");
        Press(Qt::Key_Return);  // a new e-book is chosen
        CheckPage("author");
        QCOMPARE(Focused(), QString("ebTitle"));
        Type("Crossing");
        Press(Qt::Key_Tab);
        Type("Jane");
        Press(Qt::Key_Tab);
        Type("Doe");
        Press(Qt::Key_Return);
        CheckPage("content");
        Press(Qt::Key_Return);
        CheckPage("description");
        Press(Qt::Key_Return);  // no description and no coverage
        CheckPage("documents");

        // The help on adding documents, and back, with the keyboard.
        Press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(Focused(), QString("lblAddDocsMoreInfo"));
        Picture("keyboard-documents-link");
        Press(Qt::Key_Space);
        QCOMPARE(Page(), QString("info"));
        CheckNames();
        QCOMPARE(Focused(), QString("HotLabel1"));
        Press(Qt::Key_Return);
        CheckPage("documents");

        QCOMPARE(Focused(), QString("lbAddDocs"));
        Press(Qt::Key_Tab);
        QCOMPARE(Focused(), QString("hbAddDocsAdd"));
        chooser_->Choose({Book("chapter1.htm"), Book("chapter2.html"), Book("epilogue.txt")});
        Press(Qt::Key_Space);
        QCOMPARE(Lines("lbAddDocs"), QStringList({"chapter1.htm", "chapter2.html", "epilogue.txt"}));
        CheckPage("documents");
        Press(Qt::Key_Return);
        CheckPage("toc");

        // The help on chapter headings from its link beside the heading.
        Press(Qt::Key_Tab, Qt::ShiftModifier);  // from the title to the link before it
        QCOMPARE(Focused(), QString("lblChapterHeadingMoreInfo"));
        Press(Qt::Key_Return);
        QCOMPARE(Page(), QString("info"));
        Press(Qt::Key_Space);
        CheckPage("toc");
        Press(Qt::Key_Return);
        CheckPage("images");
        for (int i = 0; i < 3; ++i) Press(Qt::Key_Tab);  // Browse, Default, the swatch
        QCOMPARE(Focused(), QString("shpCoverImageDesktopBgcolor"));
        Picture("keyboard-images-swatch");
        Press(Qt::Key_Return);  // opens the colour dialog (cancelled), not the next page
        QCOMPARE(colours.initials.size(), std::size_t(1));
        QCOMPARE(Page(), QString("images"));
        Press(Qt::Key_Tab);
        QCOMPARE(Focused(), QString("cbOptimizeImage"));
        Press(Qt::Key_Return);
        CheckPage("publish");
        Press(Qt::Key_Return);  // publishes, and ends on the Finished page

        QCOMPARE(Page(), QString("finished"));
        QCOMPARE(Title(), QString(kPublicationCompleted));
        QVERIFY2(FileExists(SavedBook()), SavedBook().c_str());
        QVERIFY(ReadFileBytes(SavedBook()).rfind("ITOLITLS", 0) == 0);
        CheckNames();
        CheckReadingOrder();
        QVERIFY(boxes_->shown.empty());
        Press(Qt::Key_Return);  // Finish
        QVERIFY(!form_->isVisible());
    }

    void everyPageHasNamesAndReadingOrder_data() {
        QTest::addColumn<QString>("page");
        for (const char* page : {"source", "author", "content", "description", "documents", "images", "publish"})
            QTest::newRow(page) << page;
    }
    void everyPageHasNamesAndReadingOrder() {
        // The controls a walk with the defaults leaves disabled: a package file chosen,
        // an identifier scheme, a personalised book.
        QFETCH(QString, page);
        W<QRadioButton>("rbSourceOPF")->setChecked(true);
        W<QComboBox>("cbIdentifierScheme")->setCurrentIndex(1);
        form_->ShowPage(page.toStdString());
        CheckPage(qPrintable(page));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
