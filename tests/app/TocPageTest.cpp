// The Table of Contents page over the fixture book: entries with their anchors, the
// ticks, titles, descriptions and heading kept across the Images and info pages, the
// title check on Next, the reset question on Back, blank titles.
#include <QStyle>
#include <QStyleOptionViewItem>

#include "PageTest.h"

using namespace quillory;
using namespace quillory::testing;

namespace {

// The contents lines the four fixture documents give, in order: each document followed by its
// anchors; indexes 1 and 4 are the anchors the tests expect unticked.
const QStringList kTargets{"chapter1.htm",          "chapter1.htm#start",     "chapter1.htm#harbour", "chapter2.html",
                           "chapter2.html#night",   "chapter2.html#morning",  "epilogue.txt",         "afterword.xhtml"};
// Warning texts compared exactly against the shown message boxes.
const char* const kBlankTitle = "A title is required for all entries in the Table of Contents.";
const char* const kNoDestination = "Please select a destination.";

}  // namespace

class TocPageTest : public PageTest {
    Q_OBJECT

    // The fixture book's documents listed in reading order, then Next.
    void WalkToToc() {
        WalkToDocuments();
        std::vector<std::string> paths;
        // The names are appended to FixtureBook() as they are; this order is the reading order the
        // spine and the contents follow.
        for (const char* name : {"chapter1.htm", "chapter2.html", "epilogue.txt", "afterword.xhtml"})
            paths.push_back(FixtureBook() + name);
        AddDocuments(paths);
        Next()->click();
        QCOMPARE(Page(), QString("toc"));
    }

    QListWidget* Toc() const { return List("lbTOC"); }

    QString Ticks() const {
        QString s;
        // One character per line, '1' for checked and '0' for anything else, so a partially
        // checked line reads as '0'.
        for (int i = 0; i < Toc()->count(); ++i) s += Toc()->item(i)->checkState() == Qt::Checked ? '1' : '0';
        return s;
    }

    // The centre of the line's rectangle in viewport coordinates, where ClickLine sends the click;
    // a line scrolled out of view gives a point outside the viewport.
    QPoint LineCentre(int row) const { return Toc()->visualItemRect(Toc()->item(row)).center(); }

    // A mouse click on a line's text, and on its tick box.
    void ClickLine(int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(Toc()->viewport(), Qt::LeftButton, modifiers, LineCentre(row));
    }
    void ClickTick(int row) {
        // The tick box's place is asked of the list's own style with an option set up like a
        // checkable item with text, so the click lands on the indicator and not on the text beside
        // it.
        QStyleOptionViewItem option;
        option.initFrom(Toc());
        option.rect = Toc()->visualItemRect(Toc()->item(row));
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = Toc()->item(row)->text();
        const QRect tick = Toc()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, Toc());
        QTest::mouseClick(Toc()->viewport(), Qt::LeftButton, {}, tick.center());
    }

    // Replaces an edit's text by typing, the way a user does (select all, then type).
    void Type(const char* edit, const QString& text) {
        QLineEdit* e = Edit(edit);
        e->setFocus();
        // Ctrl+A selects the whole text so the typing replaces it; an empty text is typed as one
        // Backspace, which deletes the selection and leaves the edit empty.
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Backspace);
        else
            QTest::keyClicks(e, text);
    }

    // The stored title of one contents target, read from the record rather than from the edit.
    std::string Title(const char* target) const { return Record().TocTitles.Value(target); }

private slots:
    // Each test function gets a new window from SetUpWindow, so no state carries between them.
    void init() { SetUpWindow(); }
    void cleanup() { TearDownWindow(); }

    void controls() {
        WalkToToc();
        struct Place {
            const char* name;
            QRect rect;  // an empty size: only the place is given
        };
        // A Place with zero width checks only the widget's top-left corner, for labels whose size
        // follows their text; the others must match position and size exactly, and every widget
        // must sit directly on tsTOC.
        for (const Place& p : {Place{"lblTOC", {20, 12, 329, 29}}, Place{"lbTOC", {20, 44, 313, 117}},
                               Place{"lblChapterHeading", {36, 172, 0, 0}}, Place{"ebChapterHeading", {84, 168, 133, 21}},
                               Place{"lblChapterHeadingMoreInfo", {224, 172, 0, 0}}, Place{"lblTOCTitle", {56, 196, 0, 0}},
                               Place{"ebTOCTitle", {84, 192, 249, 21}}, Place{"lblTOCDescription", {24, 220, 0, 0}},
                               Place{"ebTOCDescription", {84, 216, 249, 21}}}) {
            QWidget* w = W<QWidget>(p.name);
            QCOMPARE(w->parentWidget()->objectName(), QString("tsTOC"));
            if (p.rect.width() > 0)
                QCOMPARE(w->geometry(), p.rect);
            else
                QCOMPARE(w->pos(), p.rect.topLeft());
        }
        QCOMPARE(W<QLabel>("lblTOC")->text(),
                 QString("Enter a title and description for all entries below. Uncheck an entry to omit it from the "
                         "Table of Contents."));
        QVERIFY(W<QLabel>("lblTOC")->wordWrap());
        QCOMPARE(W<QLabel>("lblChapterHeading")->text(), QString("Heading:"));
        QCOMPARE(W<QLabel>("lblChapterHeadingMoreInfo")->text(), QString("More info..."));
        QCOMPARE(W<QLabel>("lblTOCTitle")->text(), QString("Title:"));
        QCOMPARE(W<QLabel>("lblTOCDescription")->text(), QString("Description:"));
        QCOMPARE(Toc()->selectionMode(), QAbstractItemView::SingleSelection);
        // Every label shows its whole caption.
        for (const char* name : {"lblChapterHeading", "lblChapterHeadingMoreInfo", "lblTOCTitle", "lblTOCDescription"}) {
            const QLabel* label = W<QLabel>(name);
            // A caption fits when its measured width and font height are within the label's size;
            // with another font this can fail even though the place check passes.
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), name);
            QVERIFY2(label->fontMetrics().height() <= label->height(), name);
        }
        Picture("toc");
    }

    void entriesWithAnchors() {
        WalkToToc();
        QCOMPARE(Lines("lbTOC"), kTargets);
        // The anchors at the top of their pages repeat their pages' titles: unticked.
        QCOMPARE(Ticks(), QString("10110111"));
        for (int i = 0; i < Toc()->count(); ++i) QVERIFY(Toc()->item(i)->flags() & Qt::ItemIsUserCheckable);
        QCOMPARE(Record().SpineDocuments, (StringList{"chapter1.htm", "chapter2.html", "epilogue.txt", "afterword.xhtml"}));
        QCOMPARE(Record().TocTargets.Count(), std::size_t(8));
        const QStringList titles{"The Crossing", "The Crossing", "At the harbour", "Night", "Night", "Morning",
                                 "epilogue",     "Afterword"};
        for (int i = 0; i < kTargets.size(); ++i) {
            const std::string target = kTargets[i].toStdString();
            QCOMPARE(Record().TocTargets[i], target);
            // Inclusion is stored as the strings "True" and "False", matching Ticks() line for
            // line.
            QCOMPARE(Record().TocIncluded.Value(target), std::string(i == 1 || i == 4 ? "False" : "True"));
            QCOMPARE(Record().TocTitles.Value(target), titles[i].toStdString());
            QCOMPARE(Record().TocDescriptions.Value(target), std::string());
        }
        // The first line is selected, its title and description shown; the title edit
        // ends with the focus.
        QCOMPARE(Toc()->currentRow(), 0);
        QVERIFY(Toc()->item(0)->isSelected());
        QCOMPARE(Edit("ebTOCTitle")->text(), QString("The Crossing"));
        QCOMPARE(Edit("ebTOCDescription")->text(), QString());
        QCOMPARE(Edit("ebChapterHeading")->text(), QString("Chapter #:"));
        QCOMPARE(form_->focusWidget(), static_cast<QWidget*>(Edit("ebTOCTitle")));
        // The three enabled states are packed into one string so a failure shows them all at once;
        // "111" is Back, Next and Cancel enabled.
        QCOMPARE(QString("%1%2%3").arg(int(Back()->isEnabled())).arg(int(Next()->isEnabled())).arg(int(Button("btnCancel")->isEnabled())),
                 QString("111"));
        QVERIFY(boxes_->shown.empty());
    }

    void editingAnEntry() {
        WalkToToc();
        ClickLine(2);
        QCOMPARE(Edit("ebTOCTitle")->text(), QString("At the harbour"));
        QCOMPARE(form_->focusWidget(), static_cast<QWidget*>(Edit("ebTOCTitle")));
        // The trailing spaces typed here must be trimmed in the record, as must the leading and
        // trailing spaces of the description.
        Type("ebTOCTitle", "The Harbour  ");
        Type("ebTOCDescription", " Where the ferry waits. ");
        QCOMPARE(Title("chapter1.htm#harbour"), std::string("The Harbour"));
        QCOMPARE(Record().TocDescriptions.Value("chapter1.htm#harbour"), std::string("Where the ferry waits."));

        // Another line shows its own; back again shows what was typed.
        ClickLine(3);
        QCOMPARE(Edit("ebTOCTitle")->text(), QString("Night"));
        QCOMPARE(Edit("ebTOCDescription")->text(), QString());
        // Key_Up on the list moves from row 3 to row 2 and must reload both edits from the record.
        QTest::keyClick(Toc(), Qt::Key_Up);
        QCOMPARE(Toc()->currentRow(), 2);
        QCOMPARE(Edit("ebTOCTitle")->text(), QString("The Harbour"));
        QCOMPARE(Edit("ebTOCDescription")->text(), QString("Where the ferry waits."));

        // An emptied description is removed.
        Type("ebTOCDescription", "");
        // An emptied description leaves no entry at all, not an empty value, so IndexOfName gives
        // -1.
        QCOMPARE(Record().TocDescriptions.IndexOfName("chapter1.htm#harbour"), -1);

        // Heading: trimmed; an empty heading is allowed.
        Type("ebChapterHeading", " #. ");
        QCOMPARE(Global().ChapterHeading, std::string("#."));
        Type("ebChapterHeading", "");
        QCOMPARE(Global().ChapterHeading, std::string());
        QCOMPARE(Shown(), std::vector<std::string>{});
        Picture("toc-edited");
    }

    void blankTitle() {
        WalkToToc();
        // Emptying the first line's title warns at once while the record keeps the old title.
        Type("ebTOCTitle", "");
        QCOMPARE(Shown(), std::vector<std::string>{kBlankTitle});
        QCOMPARE(boxes_->shown[0].kind, MessageKind::Warning);
        QCOMPARE(boxes_->shown[0].buttons, MessageButtons::Ok);
        QCOMPARE(Title("chapter1.htm"), std::string("The Crossing"));
        // Every key released in the blank edit warns again.
        QTest::keyClick(Edit("ebTOCTitle"), Qt::Key_Backspace);
        // The Backspace on an already blank edit is one more key release there, so a second box.
        QCOMPARE(boxes_->shown.size(), std::size_t(2));
        // The release of the key that closed the box is not the edit's: no third box.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
        // sendEvent delivers only the release, with no matching press, to the edit.
        QApplication::sendEvent(Edit("ebTOCTitle"), &release);
        QCOMPARE(boxes_->shown.size(), std::size_t(2));
        // Typing a title ends the warnings and the record takes it.
        QTest::keyClicks(Edit("ebTOCTitle"), "Departure");
        QCOMPARE(Title("chapter1.htm"), std::string("Departure"));
        QCOMPARE(boxes_->shown.size(), std::size_t(2));
    }

    void noSelectedLine() {
        WalkToToc();
        // A control-click on the selected line leaves none selected.
        ClickLine(0, Qt::ControlModifier);
        QVERIFY(Toc()->selectedItems().isEmpty());
        QCOMPARE(Shown(), std::vector<std::string>{kNoDestination});
        QCOMPARE(boxes_->shown[0].kind, MessageKind::Warning);
        // With no line selected the edits change nothing.
        Type("ebTOCTitle", "Nothing");
        Type("ebTOCDescription", "Nothing");
        Type("ebChapterHeading", "Nothing");
        QCOMPARE(Title("chapter1.htm"), std::string("The Crossing"));
        QCOMPARE(Record().TocDescriptions.Value("chapter1.htm"), std::string());
        QCOMPARE(Global().ChapterHeading, std::string("Chapter #:"));
        QCOMPARE(boxes_->shown.size(), std::size_t(1));
    }

    void ticksAndTextsKeptAcrossImagesAndInfo() {
        WalkToToc();
        // ClickTick also makes the clicked line current, which the next check and later typing
        // depend on.
        ClickTick(2);  // chapter1.htm#harbour, by mouse
        QCOMPARE(Toc()->currentRow(), 2);
        QCOMPARE(Edit("ebTOCTitle")->text(), QString("At the harbour"));
        // The click selects row 6, then Space toggles its tick; from "10110111", clearing rows 2
        // and 6 gives "10010101".
        ClickLine(6);  // epilogue.txt, by keyboard
        QTest::keyClick(Toc(), Qt::Key_Space);
        QCOMPARE(Ticks(), QString("10010101"));
        QCOMPARE(Record().TocIncluded.Value("chapter1.htm#harbour"), std::string("False"));
        QCOMPARE(Record().TocIncluded.Value("epilogue.txt"), std::string("False"));
        Type("ebTOCTitle", "Last Words");
        Type("ebTOCDescription", "After the crossing.");
        Type("ebChapterHeading", "Part #");
        // Ticking again.
        QTest::keyClick(Toc(), Qt::Key_Space);
        QCOMPARE(Record().TocIncluded.Value("epilogue.txt"), std::string("True"));
        QTest::keyClick(Toc(), Qt::Key_Space);
        QVERIFY(boxes_->shown.empty());
        Picture("toc-unticked");

        // Both ways off the page and back, through Next then Back, and through the More info label
        // then HotLabel1 on the info page, must keep every edit while the selection returns to row
        // 0.
        for (const char* way : {"images", "info"}) {
            if (QString(way) == "images") {
                Next()->click();
                QCOMPARE(Page(), QString("images"));
                Back()->click();
            } else {
                QTest::mouseClick(W<QLabel>("lblChapterHeadingMoreInfo"), Qt::LeftButton);
                QCOMPARE(Page(), QString("info"));
                QTest::mouseClick(W<QLabel>("HotLabel1"), Qt::LeftButton);
            }
            QCOMPARE(Page(), QString("toc"));
            QVERIFY(boxes_->shown.empty());  // no reset question on the way back
            QCOMPARE(Lines("lbTOC"), kTargets);
            QCOMPARE(Ticks(), QString("10010101"));
            QCOMPARE(Title("epilogue.txt"), std::string("Last Words"));
            QCOMPARE(Record().TocDescriptions.Value("epilogue.txt"), std::string("After the crossing."));
            QCOMPARE(Edit("ebChapterHeading")->text(), QString("Part #"));
            QCOMPARE(Global().ChapterHeading, std::string("Part #"));
            QCOMPARE(Toc()->currentRow(), 0);
            QCOMPARE(Edit("ebTOCTitle")->text(), QString("The Crossing"));
            QCOMPARE(Record().TocTargets.Count(), std::size_t(8));
        }
    }

    void titlesMustBeUnique() {
        WalkToToc();
        // Unticked entries are not in the table of contents: they take no part.
        ClickTick(3);
        QCOMPARE(Ticks(), QString("10100111"));
        Type("ebTOCTitle", "THE CROSSING");
        Next()->click();
        QCOMPARE(Page(), QString("images"));
        Back()->click();
        // Ticked again, chapter2.html's title matches chapter1.htm's "The Crossing" but for letter
        // case, and Next now refuses, naming both files.
        ClickTick(3);
        QCOMPARE(Ticks(), QString("10110111"));
        Next()->click();
        QCOMPARE(Shown(), std::vector<std::string>{
                              "All Table of Contents titles must be unique. Titles\r\nfor the following entries are "
                              "identical and must be changed:\r\n\r\n\"chapter1.htm\" and \"chapter2.html\"\r\n"});
        QCOMPARE(boxes_->shown[0].kind, MessageKind::Warning);
        QCOMPARE(boxes_->shown[0].buttons, MessageButtons::Ok);
        // The user stays with everything as it was.
        QCOMPARE(Page(), QString("toc"));
        QCOMPARE(W<QStackedWidget>("PageControl2")->currentWidget()->objectName(), QString("tsTOC"));
        QCOMPARE(Toc()->currentRow(), 3);
        QCOMPARE(Edit("ebTOCTitle")->text(), QString("THE CROSSING"));
        QCOMPARE(Ticks(), QString("10110111"));
        QVERIFY(Next()->isEnabled() && Back()->isEnabled());
        Picture("toc-duplicates");

        // A distinct title on the still-current row 3 lets Next pass with no further box.
        Type("ebTOCTitle", "Night Crossing");
        Next()->click();
        QCOMPARE(Page(), QString("images"));
        QCOMPARE(boxes_->shown.size(), std::size_t(1));
    }

    void backAsksBeforeStartingAfresh() {
        WalkToToc();
        // Unticking row 0 also selects it, so the typed title goes to chapter1.htm; the ticks
        // become "00110111".
        ClickTick(0);
        Type("ebTOCTitle", "Departure");
        // The answer is set before the click that asks; No must leave the page, ticks and titles
        // as they were.
        boxes_->Answer(MessageAnswer::No);
        Back()->click();
        QCOMPARE(Shown(), std::vector<std::string>{
                              "Returning to the Documents page will reset all Table\r\nof Contents titles and "
                              "descriptions. \r\n\r\nClick \"Yes\" to continue. Click \"No\" to cancel."});
        QCOMPARE(boxes_->shown[0].kind, MessageKind::Information);
        QCOMPARE(boxes_->shown[0].buttons, MessageButtons::YesNo);
        QCOMPARE(Page(), QString("toc"));
        QCOMPARE(Ticks(), QString("00110111"));
        QCOMPARE(Title("chapter1.htm"), std::string("Departure"));

        // Yes leaves for Documents and empties the spine and every contents list in the record.
        boxes_->Answer(MessageAnswer::Yes);
        Back()->click();
        QCOMPARE(Page(), QString("documents"));
        QVERIFY(Record().SpineDocuments.Empty());
        QVERIFY(Record().TocTargets.Empty());
        QVERIFY(Record().TocIncluded.Empty());
        QVERIFY(Record().TocTitles.Empty());
        QVERIFY(Record().TocDescriptions.Empty());

        // Forward again: the entries start afresh, in the list's new order.
        QListWidget* documents = List("lbAddDocs");
        // Row 3 is afterword.xhtml; moving it up puts it before epilogue.txt, so the last two
        // contents lines swap.
        documents->setCurrentRow(3);
        Button("hbAddDocsMoveUp")->click();
        Next()->click();
        QCOMPARE(Page(), QString("toc"));
        QCOMPARE(Lines("lbTOC"), (QStringList{"chapter1.htm", "chapter1.htm#start", "chapter1.htm#harbour", "chapter2.html",
                                              "chapter2.html#night", "chapter2.html#morning", "afterword.xhtml",
                                              "epilogue.txt"}));
        QCOMPARE(Ticks(), QString("10110111"));
        QCOMPARE(Title("chapter1.htm"), std::string("The Crossing"));
        // Two boxes in all, the No and the Yes questions; the forward Next asks nothing.
        QCOMPARE(boxes_->shown.size(), std::size_t(2));
    }

    // A listed document that is gone keeps the Documents page (its message names it);
    // once it is back, the contents list every document, a dotted name whole but for its
    // last extension.
    void missingDocumentKeepsTheDocumentsPage() {
        WalkToDocuments();
        WriteBook("intro.htm", "<p><a name=\"top\"></a>Hello</p>");
        WriteBook("report.final.htm", "<p>Report</p>");
        AddDocuments({Book("intro.htm"), Book("report.final.htm")});
        // The file is removed after it was listed, so Next finds it missing and stays on
        // Documents.
        DeleteFileAt(Book("intro.htm"));
        Next()->click();
        QCOMPARE(Page(), QString("documents"));
        QVERIFY(!Shown().empty());
        QVERIFY2(Shown().back().find("\"intro.htm\"") != std::string::npos, Shown().back().c_str());
        WriteBook("intro.htm", "<p><a name=\"top\"></a>Hello</p>");
        Next()->click();
        QCOMPARE(Page(), QString("toc"));
        QCOMPARE(Lines("lbTOC"), (QStringList{"intro.htm", "intro.htm#top", "report.final.htm"}));
        // report.final.htm has no title of its own, so its title is its name less only the last
        // extension, as epilogue.txt gives "epilogue".
        QCOMPARE(Title("report.final.htm"), std::string("report.final"));
    }
};

QTEST_MAIN(TocPageTest)
#include "TocPageTest.moc"
