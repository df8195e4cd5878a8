// The Ready To Publish page through the window: the personalisation switch and panel,
// the four Ex Libris texts as settings (trimmed, never emptied, saved at close), the
// package-file source that is never personalised, and the EPUB copy switch (a setting
// too) placed under whatever the page shows.
#include "app/PageTest.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <memory>

#include "book/Globals.h"
#include "app/PlatformDoubles.h"
#include "app/WizardWindow.h"
#include "platform/FileSystem.h"
#include "text/StringList.h"

using namespace quillory;
using quillory::testing::PageTest;

class PublishPageTest : public PageTest {
    Q_OBJECT

    const Globals& G() const { return form_->GlobalState(); }
    QCheckBox* Box() { return W<QCheckBox>("cbPublishPersonalize"); }
    QFrame* Panel() { return W<QFrame>("pnlPublishExLibris"); }
    QCheckBox* Epub() { return W<QCheckBox>("cbPublishEpub"); }

    void Start(const std::string& settings = {}) {
        if (!settings.empty()) WriteFileBytes(SettingsPath(), settings);
        StartUsableWindow();
    }

    // The settings file after the wizard closed.
    StringList SavedSettings() {
        boxes_->defaultAnswer = MessageAnswer::Yes;  // the close question
        form_->close();
        StringList saved;
        saved.SetText(ReadFileBytes(SettingsPath()));
        return saved;
    }

private slots:
    void init() { SetUpFolders(); }
    void cleanup() { TearDownWindow(); }

    void entryOfANewBookShowsTheSettings() {
        Start("ExLibrisCaption=Ex libris\r\nExLibrisDate=\r\nExLibrisLocation=Leeds\r\n"
              "ExLibrisName=Ann Smith\r\nPersonalizeEbook=True\r\nSourcePath=/tmp/\r\n");
        form_->ShowPage("publish");
        QCOMPARE(W<QLabel>("lblPageTitle")->text(), QString("Ready To Publish"));
        QVERIFY(Box()->isVisible());
        QVERIFY(Box()->isChecked());
        QVERIFY(Box()->hasFocus());
        QVERIFY(Panel()->isVisible());
        QCOMPARE(Edit("ebExLibrisCaption")->text(), QString("Ex libris"));
        QCOMPARE(Edit("ebExLibrisName")->text(), QString("Ann Smith"));
        QCOMPARE(Edit("ebExLibrisLocation")->text(), QString("Leeds"));
        // An empty date is the current year from the start.
        QCOMPARE(Edit("ebExLibrisDate")->text(), QString::fromStdString(CurrentYearText()));
        QVERIFY(W<QPushButton>("btnBack")->isEnabled() && W<QPushButton>("btnNext")->isEnabled() &&
                W<QPushButton>("btnCancel")->isEnabled());
    }

    void aPlaceholderNameAddsNoExLibrisPageAndThePageSaysSo() {
        Start();  // the name is still its placeholder
        form_->ShowPage("publish");
        QLabel* note = W<QLabel>("lblPublishNoExLibris");
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QString("No Ex Libris page: the name is still a placeholder."));
        // Beside the switch, inside the sheet, over nothing else.
        QVERIFY(!note->geometry().intersects(Box()->geometry()));
        QVERIFY(!note->geometry().intersects(Panel()->geometry()));
        QVERIFY(QRect(0, 0, 384, 252).contains(note->geometry()));
        QVERIFY(note->heightForWidth(note->width()) <= note->height());
        Edit("ebExLibrisName")->clear();
        QTest::keyClicks(Edit("ebExLibrisName"), "Ann");
        QVERIFY(!note->isVisible());
        Edit("ebExLibrisName")->setText("enter your name here");
        QVERIFY(note->isVisible());
        Box()->click();  // not personalised: nothing to say
        QVERIFY(!note->isVisible());
    }

    void theSwitchHidesThePanelAndIsSaved() {
        Start();
        form_->ShowPage("publish");
        Box()->click();
        QVERIFY(!G().PersonalizeEbook);
        QVERIFY(!Panel()->isVisible());
        // Coming back shows the page as the switch left it.
        form_->ShowPage("images");
        form_->ShowPage("publish");
        QVERIFY(!Box()->isChecked());
        QVERIFY(!Panel()->isVisible());
        QCOMPARE(SavedSettings().Value("PersonalizeEbook"), std::string("False"));

        Start();
        form_->ShowPage("publish");
        QVERIFY(!Box()->isChecked());
        Box()->click();
        QVERIFY(G().PersonalizeEbook);
        QVERIFY(Panel()->isVisible());
    }

    void editsStoreTrimmedTextAndABlankEditKeepsTheLastOne_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("setting");
        QTest::addRow("caption") << "ebExLibrisCaption" << "ExLibrisCaption";
        QTest::addRow("name") << "ebExLibrisName" << "ExLibrisName";
        QTest::addRow("location") << "ebExLibrisLocation" << "ExLibrisLocation";
        QTest::addRow("date") << "ebExLibrisDate" << "ExLibrisDate";
    }
    void editsStoreTrimmedTextAndABlankEditKeepsTheLastOne() {
        QFETCH(QString, edit);
        QFETCH(QString, setting);
        Start();
        form_->ShowPage("publish");
        QLineEdit* e = Edit(edit.toLatin1());
        // Typed key by key: every change is stored at once, without the blanks and
        // control characters around it; "&" stays as typed; a character beyond 8 bits is
        // held as a reference.
        e->clear();
        QTest::keyClicks(e, "  Zo");
        e->insert(QString::fromUtf8("\u00eb & \u5c71 \t"));
        const std::string typed = "Zo\xEB & &#23665;";
        QCOMPARE(SavedSettings().Value(setting.toStdString()), typed);

        Start();
        form_->ShowPage("publish");
        e = Edit(edit.toLatin1());
        QCOMPARE(e->text(), QString::fromUtf8("Zo\u00eb & \u5c71"));
        // Clearing the edit, or leaving only blanks, keeps the last text.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QVERIFY(e->text().isEmpty());
        QTest::keyClicks(e, "   ");
        QCOMPARE(SavedSettings().Value(setting.toStdString()), typed);
    }

    void aPackageSourceIsNeverPersonalised() {
        Start();
        QVERIFY(G().PersonalizeEbook);
        W<QRadioButton>("rbSourceOPF")->setChecked(true);
        form_->ShowPage("publish");
        QVERIFY(!Box()->isVisible());
        QVERIFY(!Panel()->isVisible());
        QVERIFY(Epub()->isVisible());  // an imported package gets its EPUB copy too
        QVERIFY(Epub()->hasFocus());
        // Back leads to the Source page; a new e-book shows the switch and panel again.
        W<QPushButton>("btnBack")->click();
        QCOMPARE(form_->CurrentPageName(), std::string("source"));
        W<QRadioButton>("rbSourceNew")->setChecked(true);
        form_->ShowPage("publish");
        QVERIFY(Box()->isVisible());
        QVERIFY(Panel()->isVisible());
    }

    void theEpubSwitchIsASettingKeptAcrossARestart() {
        Start();
        QVERIFY(!G().SaveEpubCopy);
        form_->ShowPage("publish");
        QCOMPARE(Epub()->text(), QString("Also save an EPUB copy for other e-readers"));
        QVERIFY(Epub()->isVisible());
        QVERIFY(!Epub()->isChecked());
        Epub()->click();
        QVERIFY(G().SaveEpubCopy);
        QCOMPARE(SavedSettings().Value("SaveEpubCopy"), std::string("True"));

        // A new window over the same program folder: the switch is ticked.
        Start();
        QVERIFY(G().SaveEpubCopy);
        form_->ShowPage("publish");
        QVERIFY(Epub()->isChecked());
        Epub()->click();
        QVERIFY(!G().SaveEpubCopy);
        QCOMPARE(SavedSettings().Value("SaveEpubCopy"), std::string("False"));
        Start();
        form_->ShowPage("publish");
        QVERIFY(!Epub()->isChecked());
    }

    // Wherever the page's other controls are shown, the EPUB switch lies on the page under
    // them, whole, touching none of them, and Tab reaches it from the control above it.
    void theEpubSwitchSitsUnderWhatThePageShows_data() {
        QTest::addColumn<bool>("package");
        QTest::addColumn<bool>("personalize");
        QTest::addColumn<QString>("above");
        QTest::addRow("personalised") << false << true << "ebExLibrisDate";
        QTest::addRow("not personalised") << false << false << "cbPublishPersonalize";
        QTest::addRow("imported package") << true << true << "";
    }
    void theEpubSwitchSitsUnderWhatThePageShows() {
        QFETCH(bool, package);
        QFETCH(bool, personalize);
        QFETCH(QString, above);
        Start();
        if (package) W<QRadioButton>("rbSourceOPF")->setChecked(true);
        form_->ShowPage("publish");
        if (!package) Box()->setChecked(personalize);
        QWidget* page = W<QWidget>("tsPublish");
        QCheckBox* epub = Epub();
        QVERIFY(epub->isVisible());
        QVERIFY(page->rect().contains(epub->geometry()));
        QVERIFY2(epub->sizeHint().width() <= epub->width(), "the caption is cut off");
        int lowest = 0;
        for (QWidget* other : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == epub || !other->isVisible()) continue;
            QVERIFY2(!other->geometry().intersects(epub->geometry()), qPrintable(other->objectName()));
            lowest = std::max(lowest, other->geometry().bottom());
        }
        QVERIFY(epub->y() > lowest);
        QVERIFY2(epub->y() - lowest <= 12, "a gap is left above the switch");
        if (!above.isEmpty()) {
            QWidget* before = W<QWidget>(above.toLatin1());
            before->setFocus();
            QTest::keyClick(before, Qt::Key_Tab);
            QVERIFY(epub->hasFocus());
        }
        // Space in the switch ticks it, as a click does.
        epub->setFocus();
        QTest::keyClick(epub, Qt::Key_Space);
        QVERIFY(G().SaveEpubCopy);
    }
};

QTEST_MAIN(PublishPageTest)
#include "PublishPageTest.moc"
