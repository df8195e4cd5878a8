// The Finished page through the window: outcome texts of every length (the EPUB copy's
// sentence, the word proof's, a reason naming a long path, reasons longer than the page) are shown whole or
// cut short with the whole text in the tool tip, never run past the label's edges, and
// never touch the links below them.
#include "app/PageTest.h"

#include <QScreen>
#include <QTextDocument>
#include <QToolTip>

#include "platform/QtText.h"
#include "publish/Publication.h"

using namespace quillory;
using namespace quillory::testing;

namespace {

const std::string kPublished =
    "The ebook was successfully published. It can be found in the \"Documents/Jane Doe - Crossing\" folder.";

std::string EpubFailed(const std::string& reason) { return kPublished + " " + kEpubFailedText + " " + reason; }

// Reasons that go on and on: the names of many missing files.
std::string ManyMissingFiles(int count) {
    std::string reason = "The package names files that are missing:";
    for (int i = 1; i <= count; ++i) reason += " \"chapter " + std::to_string(i) + ".htm.xhtml\"";
    return reason + ".";
}

}  // namespace

class FinishedPageTest : public PageTest {
    Q_OBJECT

    QLabel* Label(const char* name) const { return W<QLabel>(name); }

private slots:
    void init() { SetUpWindow(); }
    void cleanup() { TearDownWindow(); }

    void outcomeTextsFitThePage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("proof");  // the word proof's sentence, shown after the text
        const QString read = "Read \"Crossing\"";
        QTest::addRow("EPUB copy saved") << QString::fromStdString(kPublished + " " + kEpubSavedText) << read << false
                                         << "All 48,213 words of 14 documents are in the book and its EPUB copy.";
        QTest::addRow("words missing from the book and its EPUB copy")
            << QString::fromStdString(kPublished + " " + kEpubSavedText) << read << false
            << "Words are missing from the book and its EPUB copy: 12 words of \"The Night Crossing.html\" (... "
               "did not [care. She looked up ...] the glossary ...), 1 word of \"epilogue.txt\" (... & Jerry "
               "[ran] the ferry ...), 3 words of \"afterword.xhtml\", 1 word of \"notes.htm\" and words of 9 "
               "other documents. The log lists every missing word.";
        QTest::addRow("EPUB copy failed, a path in the reason")
            << QString::fromStdString(EpubFailed(
                   "Cannot replace the file \"/home/jane/Documents/Jane Doe - Crossing/Jane Doe - Crossing.epub\"."))
            << read << false << "";
        QTest::addRow("a path without blanks, wider than a line")
            << QString::fromStdString(EpubFailed("Cannot write the file \"/home/alexandra/Documents/"
                                                 "Wuthering_Heights_and_Other_Stories_of_the_Moors/"
                                                 "Wuthering_Heights_and_Other_Stories_of_the_Moors.epub.part\"."))
            << read << false << "";
        QTest::addRow("a reason longer than the page") << QString::fromStdString(EpubFailed(ManyMissingFiles(30)))
                                                       << read << true << "";
        QTest::addRow("a title on two lines and a long reason")
            << QString::fromStdString(EpubFailed(ManyMissingFiles(12)))
            << "Read \"The Complete Tales of the Lighthouse Keepers of the Western Coast, Volume Two\"" << true << "";
        QTest::addRow("a failure without links, longer than the page")
            << QString::fromStdString("The ebook could not be assembled, so it was not published and nothing was "
                                      "saved.\r\n\r\n" + ManyMissingFiles(60) + "\r\n\r\nCorrect the problem and run "
                                      "the wizard again.")
            << "" << true << "";
    }
    void outcomeTextsFitThePage() {
        QFETCH(QString, text);
        QFETCH(QString, action);
        QFETCH(bool, cut);
        QFETCH(QString, proof);
        PublishOutcome outcome;
        outcome.Completed = !action.isEmpty();
        outcome.PageTitle = outcome.Completed ? kPublicationCompleted : kPublicationFailed;
        outcome.Picture = outcome.Completed ? FinishedPicture::PublishedRead : FinishedPicture::PublicationFailed;
        outcome.FinishedText = text.toStdString();
        outcome.FinishedAction = action.toStdString();
        outcome.WordProof = proof.toStdString();
        outcome.ShowReaderImage = outcome.Completed;
        if (outcome.Completed) outcome.BookFolder = Books();  // a folder that exists: the sources link shows
        form_->ShowFinishedPage(outcome);
        QCOMPARE(Page(), QString("finished"));
        Picture(qPrintable("finished-" + QString(QTest::currentDataTag()).replace(' ', '-').remove(',')));

        QLabel* label = Label("lblPublicationFinished");
        const QString full = ToDisplayText(proof.isEmpty() ? outcome.FinishedText
                                                           : outcome.FinishedText + " " + outcome.WordProof);
        QString shown = label->text();
        shown.remove(QChar(0x200B));  // places to wrap, drawn as nothing
        // Nothing runs past the label's bottom or its right edge.
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->text()));
        QVERIFY2(label->minimumSizeHint().width() <= label->width(), qPrintable(label->text()));
        // Whole, or cut after a word with the whole text in the tool tip.
        if (cut) {
            QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
            QVERIFY(full.startsWith(shown.chopped(1)));
            QVERIFY2(shown.size() > 200, qPrintable(shown));  // the page is used, not left empty
            QTextDocument tip;  // rich text, so that it wraps; its paragraphs are the text's
            tip.setHtml(label->toolTip());
            QCOMPARE(tip.toPlainText().simplified(), full.simplified());
            // Shown, the tool tip wraps within the screen.
            QToolTip::showText(label->mapToGlobal(QPoint(4, 4)), label->toolTip(), label);
            const QWidget* shownTip = nullptr;
            for (const QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible()) shownTip = w;
            QVERIFY(shownTip);
            QVERIFY2(shownTip->width() <= label->screen()->availableGeometry().width(),
                     qPrintable(QString::number(shownTip->width())));
            QToolTip::hideText();
        } else {
            QCOMPARE(shown, full);
            QVERIFY(label->toolTip().isEmpty());
        }
        // No two controls of the page touch, and all lie on it.
        QWidget* page = W<QWidget>("tsFinished");
        QList<QWidget*> shownControls;
        for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible()) shownControls << w;
        QCOMPARE(Label("lblPublicationFinishedAction")->isVisible(), !action.isEmpty());
        for (qsizetype i = 0; i < shownControls.size(); ++i) {
            QVERIFY2(page->rect().contains(shownControls[i]->geometry()), qPrintable(shownControls[i]->objectName()));
            for (qsizetype j = i + 1; j < shownControls.size(); ++j)
                QVERIFY2(!shownControls[i]->geometry().intersects(shownControls[j]->geometry()),
                         qPrintable(shownControls[i]->objectName() + " and " + shownControls[j]->objectName()));
        }

        // A short outcome afterwards is shown in the design's places, without a tool tip.
        outcome.FinishedText = kPublished;
        outcome.WordProof.clear();
        outcome.FinishedAction = "Read \"Crossing\"";
        outcome.BookFolder = Books();
        form_->ShowFinishedPage(outcome);
        QCOMPARE(label->text(), QString::fromStdString(kPublished));
        QVERIFY(label->toolTip().isEmpty());
        QCOMPARE(label->geometry(), QRect(20, 12, 314, 41));
        QCOMPARE(Label("lblPublicationFinishedAction")->geometry(), QRect(90, 64, 243, 26));
        QCOMPARE(Label("lblFinishedViewSources")->y(), 106);
    }

    // The author's pictures without alternative text follow the outcome as a note, page
    // and picture, in a published book's page; the publication is not a failure.
    void picturesWithoutAltAreNoted() {
        PublishOutcome outcome;
        outcome.Completed = true;
        outcome.PageTitle = kPublicationCompleted;
        outcome.Picture = FinishedPicture::PublishedRead;
        outcome.FinishedText = kPublished;
        outcome.FinishedAction = "Read \"Crossing\"";
        outcome.BookFolder = Books();
        outcome.PicturesWithoutAlt = {"chapter1.htm.xhtml: images/map.jpg", "notes.htm.xhtml: tide table.jpg"};
        form_->ShowFinishedPage(outcome);
        QCOMPARE(Page(), QString("finished"));
        QCOMPARE(W<QLabel>("lblPageTitle")->text(), QString(kPublicationCompleted));
        QString shown = Label("lblPublicationFinished")->text() + Label("lblPublicationFinished")->toolTip();
        shown.remove(QChar(0x200B));
        for (const char* expected : {"have no alternative text", "chapter1.htm.xhtml: images/map.jpg",
                                     "notes.htm.xhtml: tide table.jpg"})
            QVERIFY2(shown.contains(expected), qPrintable(shown));
        QVERIFY(Label("lblPublicationFinishedAction")->isVisible());
    }
};

QTEST_MAIN(FinishedPageTest)
#include "FinishedPageTest.moc"
