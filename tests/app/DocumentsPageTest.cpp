// The Documents page: adding documents through the open-file dialog with the encoding
// check, duplicates and the wizard's own "toc.xhtml", the button states, Remove, the
// moves, the table-of-contents switch and a name the platform cannot hold.
#include "PageTest.h"

using namespace quillory;
using namespace quillory::testing;

namespace {

// The warning's fixed opening. encodingCheck expects it to be followed by one line for each
// refused file.
const std::string kEncodingMessage =
    "Only ANSI and UTF-8 encoded files can be processed by the Quillory. Please re-save the following files "
    "with either encoding.\r\n";
// The warning shown when the table-of-contents box is cleared. Its spaces and CR LF pairs are
// compared exactly.
const std::string kWithoutToc =
    "Without a Table of Contents page, readers cannot navigate through an ebook. \r\n\r\nIf you do not want one "
    "generated for you, then you MUST create and include your own Table of Contents page named \"toc.xhtml\".";

}  // namespace

// Each test gets a fresh window from init and cleanup and walks to the Documents page before
// acting. chooser_->asked records every request the Add button made, and boxes_->shown records
// every message, so the checks read them afterwards.
class DocumentsPageTest : public PageTest {
    Q_OBJECT

    // Remove, Move Up, Move Down, Next: 1 enabled, 0 disabled.
    QString ButtonStates() const {
        // One character per button in the fixed order. Example: a single listed document gives
        // "1001": Remove and Next are enabled, and both moves are disabled because there is
        // nothing to move past.
        QString s;
        for (const char* name : {"hbAddDocsRemove", "hbAddDocsMoveUp", "hbAddDocsMoveDown", "btnNext"})
            s += Button(name)->isEnabled() ? '1' : '0';
        return s;
    }

    // Lists the named files (made in the books folder) and starts with none selected.
    void ListDocuments(const QStringList& names) {
        std::vector<std::string> paths;
        for (const QString& name : names) {
            // Each body names its file, so no two files share their content.
            WriteBook(name.toStdString(), "<html><body>" + name.toStdString() + "</body></html>");
            paths.push_back(Book(name.toStdString()));
        }
        // All the names go in as one selection, and the check confirms they are listed in the
        // given order.
        AddDocuments(paths);
        QCOMPARE(Lines("lbAddDocs"), names);
    }

    // Makes the line current and selects exactly the given lines (Ctrl-clicks, as a user
    // does in a list with several selected lines).
    void Select(int current, const QList<int>& selected) {
        QListWidget* list = List("lbAddDocs");
        list->clearSelection();
        for (int row : selected) list->item(row)->setSelected(true);
        // NoUpdate moves the current index without touching the selection. This lets the current
        // row lie outside the selected set, as some rows of remove and moves need. Row -1 gives an
        // invalid index, so no entry is current.
        list->selectionModel()->setCurrentIndex(list->model()->index(current, 0), QItemSelectionModel::NoUpdate);
    }

private slots:
    void init() { SetUpWindow(); }
    void cleanup() { TearDownWindow(); }

    void controls() {
        WalkToDocuments();
        // The sheet's fixed size. The bounds check below uses the same 384 by 252 rectangle.
        QCOMPARE(W<QWidget>("tsDocuments")->size(), QSize(384, 252));
        QCOMPARE(W<QLabel>("lblAddDocs")->text(),
                 QString("Add documents to the ebook. The order listed is the order in which they will be read. "
                         "Linked documents not added here will become popup pagelets."));
        QVERIFY(W<QLabel>("lblAddDocs")->wordWrap());
        QCOMPARE(W<QLabel>("lblAddDocsMoreInfo")->text(), QString("More info..."));
        QCOMPARE(List("lbAddDocs")->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(!List("lbAddDocs")->isSortingEnabled());
        QCheckBox* toc = W<QCheckBox>("cbAddDocsCreateTOC");
        QCOMPARE(toc->text(), QString("Create a Table of Contents page."));
        QVERIFY(toc->font().bold());
        QVERIFY(toc->isChecked());
        const QStringList captions{"Add", "Remove", "Move Up", "Move Down"};
        const char* names[] = {"hbAddDocsAdd", "hbAddDocsRemove", "hbAddDocsMoveUp", "hbAddDocsMoveDown"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(Button(names[i])->text(), captions[i]);
            QCOMPARE(Button(names[i])->isEnabled(), i == 0);
        }
        // Every control lies inside the sheet, and no two overlap.
        const QList<QWidget*> controls = W<QWidget>("tsDocuments")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Eight matches the controls checked above: the two labels, the list, the check box and
        // the four buttons.
        QCOMPARE(controls.size(), 8);
        for (QWidget* a : controls) {
            QVERIFY2(QRect(0, 0, 384, 252).contains(a->geometry()), qPrintable(a->objectName()));
            // Every pair is checked in both orders. a != b skips a control against itself, whose
            // rectangle would always intersect.
            for (QWidget* b : controls)
                if (a != b) QVERIFY2(!a->geometry().intersects(b->geometry()), qPrintable(a->objectName() + " " + b->objectName()));
        }
        // The list, not the Add button, has the focus when the page first shows.
        QCOMPARE(form_->focusWidget(), static_cast<QWidget*>(List("lbAddDocs")));
        Picture("documents-empty");
    }

    void addAsksForPagesAndFollowsTheCount() {
        WalkToDocuments();
        QCOMPARE(ButtonStates(), QString("0000"));
        // Read before the first add: the dialog must open in the folder known so far, and
        // afterwards SourceFolder follows the folder the files came from.
        const std::string startFolder = Global().SourceFolder;
        WriteBook("one.htm", "<p>one</p>");
        WriteBook("two.txt", "two");
        AddDocuments({Book("one.htm")});
        QCOMPARE(Lines("lbAddDocs"), QStringList{"one.htm"});
        QCOMPARE(ButtonStates(), QString("1001"));
        QCOMPARE(Global().SourceFolder, Books());

        // asked keeps every request in order; index 0 is this page's first opening of the dialog.
        const OpenFileRequest& asked = chooser_->asked.at(0);
        QVERIFY(asked.multiSelect);
        // A typed name is taken as it is; "All files" offers a plain text without an extension.
        QCOMPARE(asked.defaultExt, std::string());
        QCOMPARE(asked.nameFilters,
                 (std::vector<std::string>{"Pages (*.htm *.html *.txt *.xhtml *.xml)", "All files (*)"}));
        // 0-based here, so the Pages filter is the one selected when the dialog opens.
        QCOMPARE(asked.filterIndex, 0);
        QCOMPARE(asked.initialDir, startFolder);
        QCOMPARE(asked.title, std::string("Open Documents"));

        // A second document enables both moves, so the states become "1111".
        AddDocuments({Book("two.txt")});
        QCOMPARE(Lines("lbAddDocs"), (QStringList{"one.htm", "two.txt"}));
        QCOMPARE(ButtonStates(), QString("1111"));
        // The second opening starts in the folder the first selection came from.
        QCOMPARE(chooser_->asked.at(1).initialDir, Books());

        // A cancelled dialog changes nothing.
        chooser_->CancelNext();
        Button("hbAddDocsAdd")->click();
        QCOMPARE(Lines("lbAddDocs").size(), 2);
        QVERIFY(boxes_->shown.empty());

        // The list is the reading order the next pages take; it survives a visit of the
        // Description page.
        Back()->click();
        // Back leads to the Description page; Next returns here with the list unchanged.
        Next()->click();
        QCOMPARE(Lines("lbAddDocs"), (QStringList{"one.htm", "two.txt"}));
        QVERIFY(Next()->isEnabled());
        Picture("documents");
    }

    // Through "All files": a licence text without an extension joins the list; a file
    // that is no page keeps the whole selection out, with a message naming it.
    void allFilesTakesPlainTextWithoutAnExtension() {
        WalkToDocuments();
        WriteBook("GPL-3", "GNU GENERAL PUBLIC LICENSE\r\n");
        WriteBook("notes.htm", "<p>notes</p>");
        WriteBook("cover.jpg", "not a page");
        // One file that is no page keeps the whole selection out: notes.htm is not listed either.
        AddDocuments({Book("notes.htm"), Book("cover.jpg")});
        QVERIFY(Lines("lbAddDocs").isEmpty());
        QCOMPARE(Shown(), std::vector<std::string>{"Only pages (.htm .html .txt .xhtml .xml, or plain text without an "
                                                   "extension) can be added as documents. These files are not "
                                                   "pages:\r\ncover.jpg\r\n"});
        // GPL-3 has no extension but holds plain text, so it is listed after notes.htm in the
        // dialog's order.
        AddDocuments({Book("notes.htm"), Book("GPL-3")});
        QCOMPARE(Lines("lbAddDocs"), (QStringList{"notes.htm", "GPL-3"}));
        QVERIFY(Next()->isEnabled());
    }

    // Each entry is name:mark. The mark picks the bytes encodingCheck writes, and an empty mark
    // means single-byte Windows-1252 text.
    void encodingCheck_data() {
        QTest::addColumn<QStringList>("files");  // name:mark, chosen in this order
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("refused");    // the lines after the message; empty: no box
        // One refused file keeps every file of the selection out, even the acceptable a.htm and
        // c.htm.
        QTest::newRow("one UTF-16 LE among three refuses all three")
            << QStringList{"a.htm:", "b.htm:utf16le", "c.htm:utf8"} << QStringList{}
            << "b.htm - UTF-16 Little Endian encoding\r\n";
        QTest::newRow("every refused file is named, in the dialog's order")
            << QStringList{"x.txt:utf32le", "y.html:", "z.xhtml:utf16be"} << QStringList{}
            << "x.txt - UTF-32 Little Endian encoding\r\nz.xhtml - UTF-16 Big Endian encoding\r\n";
        QTest::newRow("UTF-16 and UTF-32 without a mark are told by their zero bytes")
            << QStringList{"le.txt:utf16le-nomark", "be.txt:utf16be-nomark", "w.txt:utf32be-nomark"} << QStringList{}
            << "le.txt - UTF-16 Little Endian encoding\r\nbe.txt - UTF-16 Big Endian encoding\r\n"
               "w.txt - UTF-32 Big Endian encoding\r\n";
        QTest::newRow("a program named .txt is no text")
            << QStringList{"story.txt:", "tool.txt:binary"} << QStringList{} << "tool.txt - not a text file\r\n";
        // A single NUL inside otherwise readable text is taken. The unmarked UTF-16 and UTF-32
        // rows, with their regular zero bytes, are refused.
        QTest::newRow("a stray NUL in a story is damage, not a program")
            << QStringList{"story.txt:stray-nul"} << QStringList{"story.txt"} << "";
        QTest::newRow("ANSI, UTF-8 with its mark and UTF-8 without one are taken")
            << QStringList{"ansi.htm:", "marked.html:utf8", "plain.txt:utf8-nomark"}
            << QStringList{"ansi.htm", "marked.html", "plain.txt"} << "";
    }
    void encodingCheck() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, listed);
        QFETCH(QString, refused);
        WalkToDocuments();
        std::vector<std::string> paths;
        for (const QString& file : files) {
            // section(':', 0, 0) is the name and section(':', 1) the mark, so "a.htm:" yields an
            // empty mark.
            const std::string name = file.section(':', 0, 0).toStdString();
            const QString mark = file.section(':', 1);
            // The default body is UTF-8 without a mark. The utf8-nomark mark matches none of the
            // cases below, so it keeps this body.
            std::string bytes = "<p>Caf\xC3\xA9</p>";
            if (mark == "utf8") bytes = kUtf8Mark + bytes;
            // The explicit lengths keep the embedded zero bytes; a plain literal would end at the
            // first NUL.
            if (mark == "utf16le") bytes = kUtf16LeMark + std::string("<\0p\0>\0", 6);
            if (mark == "utf16be") bytes = kUtf16BeMark + std::string("\0<\0p\0>", 6);
            if (mark == "utf32le") bytes = kUtf32LeMark + std::string("<\0\0\0", 4);
            if (mark.isEmpty()) bytes = "<p>Caf\xE9</p>";  // Windows-1252
            const std::string story = "Once upon a time there was a ferry across the bay.\r\n";
            // Spreads each story byte over width bytes, with the character at position at and
            // zeros elsewhere. Width 2 at 0 gives 'O', 0, 'n', 0 and so on (UTF-16 LE). At 1 it
            // gives big-endian order, and width 4 at 3 gives UTF-32 BE.
            const auto wide = [&](std::size_t width, std::size_t at) {  // ASCII in UTF-16/32 without mark
                std::string out;
                for (const char c : story) {
                    std::string unit(width, '\0');
                    unit[at] = c;
                    out += unit;
                }
                return out;
            };
            if (mark == "utf16le-nomark") bytes = wide(2, 0);
            if (mark == "utf16be-nomark") bytes = wide(2, 1);
            if (mark == "utf32be-nomark") bytes = wide(4, 3);
            // A header and a run of zero bytes come before the story, so the file is refused as
            // not text even though it ends in readable lines.
            if (mark == "binary") bytes = std::string("\x7F" "ELF\x02\x01\x01", 7) + std::string(57, '\0') + "\x03\x00\x3E" + story;
            if (mark == "stray-nul") bytes = "Once upon a time" + std::string(1, '\0') + " there was a ferry across the bay.\r\n";
            WriteBook(name, bytes);
            paths.push_back(Book(name));
        }
        AddDocuments(paths);
        QCOMPARE(Lines("lbAddDocs"), listed);
        // The folder moves even for a refused selection.
        QCOMPARE(Global().SourceFolder, Books());
        if (refused.isEmpty()) {
            QVERIFY(boxes_->shown.empty());
            // Two or more listed files enable the moves and give "1111"; a single one, as in the
            // stray-NUL row, gives "1001".
            QCOMPARE(ButtonStates(), QString(listed.size() >= 2 ? "1111" : "1001"));
        } else {
            QCOMPARE(Shown(), std::vector<std::string>{kEncodingMessage + refused.toStdString()});
            QCOMPARE(boxes_->shown[0].kind, MessageKind::Warning);
            QCOMPARE(boxes_->shown[0].buttons, MessageButtons::Ok);
            // After a refusal the list is empty, so every button, Next included, is disabled.
            QCOMPARE(ButtonStates(), QString("0000"));
        }
    }

    void duplicatesAndTheTableOfContentsAreSkipped() {
        WalkToDocuments();
        ListDocuments({"chapter1.htm", "notes.htm"});
        // A name listed already, the wizard's own table-of-contents page, two names that
        // differ from listed ones only in letter case (two more files), and two new documents.
        for (const char* name : {"Chapter1.htm", "TOC.XHTML", "toc.xhtml.txt", "NOTES.HTM", "chapter2.html"})
            WriteBook(name, "<p>x</p>");
        // Expected: chapter1.htm and TOC.XHTML are skipped. Chapter1.htm, toc.xhtml.txt, NOTES.HTM
        // and chapter2.html are appended in the dialog's order. So the duplicate check respects
        // letter case, while the toc.xhtml check does not.
        AddDocuments({Book("chapter1.htm"), Book("Chapter1.htm"), Book("TOC.XHTML"), Book("toc.xhtml.txt"),
                      Book("NOTES.HTM"), Book("chapter2.html")});
        QCOMPARE(Lines("lbAddDocs"), (QStringList{"chapter1.htm", "notes.htm", "Chapter1.htm", "toc.xhtml.txt",
                                                  "NOTES.HTM", "chapter2.html"}));
        QVERIFY(boxes_->shown.empty());

        // Only "toc.xhtml" or a listed name chosen: nothing is added, nothing is said.
        boxes_->shown.clear();
        AddDocuments({Book("TOC.XHTML"), Book("notes.htm")});
        // Six: the two from ListDocuments plus the four added above.
        QCOMPARE(Lines("lbAddDocs").size(), 6);
        QVERIFY(boxes_->shown.empty());
    }

    void addFromAnotherFolderSaysWhatWillBeLost() {
        WalkToDocuments();
        ListDocuments({"chapter1.htm", "notes.htm"});
        // The second folder holds notes.htm but no chapter1.htm, so chapter1.htm is the only
        // listed document it lacks.
        const std::string second = Folder() + "second/";
        QVERIFY(CreateFolder(second));
        for (const char* name : {"notes.htm", "chapter2.html"}) WriteFileBytes(second + name, "<p>x</p>");
        AddDocuments({second + "chapter2.html"});
        // The user may go on; the message names the document the new folder lacks.
        QCOMPARE(Lines("lbAddDocs"), (QStringList{"chapter1.htm", "notes.htm", "chapter2.html"}));
        // The source folder moves to the new one even though a warning follows.
        QCOMPARE(Global().SourceFolder, second);
        QCOMPARE(boxes_->shown.size(), std::size_t(1));
        const std::string& text = boxes_->shown[0].text;
        QVERIFY2(text.find("\"" + Books() + "\" and will no longer be found there") != std::string::npos, text.c_str());
        // The message ends with one line per document missing from the new folder: only
        // chapter1.htm, since notes.htm exists in second/.
        QVERIFY2(text.ends_with("\r\n\r\nchapter1.htm\r\n"), text.c_str());

        // Adding more from the same folder says nothing again.
        WriteFileBytes(second + "chapter3.html", "<p>x</p>");
        // The source folder is already second/, so nothing is lost, no message shows and the count
        // stays at one.
        AddDocuments({second + "chapter3.html"});
        QCOMPARE(boxes_->shown.size(), std::size_t(1));
    }

    void afterAddAndRemoveEnterGoesOn() {
        WalkToDocuments();
        // Real mouse clicks and key presses need an active window. The focus must return to the
        // list after Add and Remove, so that Return then moves on to the next page.
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        WriteBook("a.htm", "<p>a</p>");
        WriteBook("b.htm", "<p>b</p>");
        chooser_->Choose({Book("a.htm"), Book("b.htm")});
        QTest::mouseClick(Button("hbAddDocsAdd"), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), List("lbAddDocs"));
        // setCurrentRow makes b.htm current and selected. Remove takes only selected entries, as
        // the remove test shows.
        List("lbAddDocs")->setCurrentRow(1);
        QTest::mouseClick(Button("hbAddDocsRemove"), Qt::LeftButton);
        QCOMPARE(Lines("lbAddDocs"), QStringList{"a.htm"});
        QCOMPARE(QApplication::focusWidget(), List("lbAddDocs"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(Page(), QString("toc"));
        // Neither Add, Remove nor the page change showed a message.
        QCOMPARE(Shown(), std::vector<std::string>{});
    }

    void nameBeyondLatin1IsListedWithItsCharacters() {
        WalkToDocuments();
        ListDocuments({"one.htm"});
        // U+0141 and U+0179: the list shows the letters; the record holds references.
        const std::string native = "\xC5\x81\xC3\xB3" "d\xC5\xBA.htm";
        WriteBook("&#321;\xF3" "d&#378;.htm", "<p>x</p>");  // written through the file layer's mapping
        WriteBook("two.htm", "<p>x</p>");
        // The dialog answers with the UTF-8 bytes of the name, while the file was written under
        // its mapped name. The add must still list it without a message.
        AddDocuments({Book("two.htm"), Books() + native});  // the dialog answers with names as on disk
        QCOMPARE(Shown(), std::vector<std::string>{});
        // The list shows the name decoded from UTF-8, not the mapped form the file was written
        // under.
        QCOMPARE(Lines("lbAddDocs"), (QStringList{"one.htm", "two.htm", QString::fromUtf8(native)}));
        QVERIFY(FileExists(Books() + "&#321;\xF3" "d&#378;.htm"));
    }

    void remove() {
        WalkToDocuments();
        ListDocuments({"a.htm", "b.htm", "c.htm", "d.htm"});
        QListWidget* list = List("lbAddDocs");
        // A converted copy of b.htm in the work folder goes with its entry; c.htm has none.
        WriteFileBytes(WorkFolder() + "b.htm", "copy");
        WriteFileBytes(WorkFolder() + "d.htm", "copy");

        // No current entry: the message, nothing changes.
        list->clearSelection();
        // With no current index the warning shows, even though nothing is selected either.
        list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        Button("hbAddDocsRemove")->click();
        QCOMPARE(Shown(), std::vector<std::string>{"Please select a document to remove."});
        QCOMPARE(boxes_->shown[0].kind, MessageKind::Warning);
        QCOMPARE(list->count(), 4);

        // A current entry that is not selected: nothing happens.
        Select(0, {});
        Button("hbAddDocsRemove")->click();
        QCOMPARE(list->count(), 4);
        QCOMPARE(boxes_->shown.size(), std::size_t(1));

        // Every selected entry goes, the current one need not be among them.
        Select(0, {1, 2});
        Button("hbAddDocsRemove")->click();
        QCOMPARE(Lines("lbAddDocs"), (QStringList{"a.htm", "d.htm"}));
        QVERIFY(!FileExists(WorkFolder() + "b.htm"));
        QVERIFY(FileExists(WorkFolder() + "d.htm"));
        QVERIFY(FileExists(Book("b.htm")));  // the source document stays
        // After a removal no row is current, yet two entries remain, so the moves stay enabled.
        QCOMPARE(list->currentRow(), -1);
        QCOMPARE(ButtonStates(), QString("1111"));

        // Row 1 is now d.htm. Removing it leaves one entry, which disables the moves.
        Select(1, {1});
        Button("hbAddDocsRemove")->click();
        QCOMPARE(Lines("lbAddDocs"), QStringList{"a.htm"});
        QCOMPARE(ButtonStates(), QString("1001"));

        Select(0, {0});
        Button("hbAddDocsRemove")->click();
        QVERIFY(Lines("lbAddDocs").isEmpty());
        QCOMPARE(ButtonStates(), QString("0000"));
        // Only the first warning was ever shown: the count stays at one through every later
        // removal.
        QCOMPARE(boxes_->shown.size(), std::size_t(1));
    }

    void moves_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("currentAfter");
        QTest::addColumn<QList<int>>("selectedAfter");
        QTest::addColumn<QString>("message");
        const QStringList abc{"a.htm", "b.htm", "c.htm"};
        // Each row gives the button, the current row and selected rows before the click, then the
        // order, current row and selection after it, and the expected warning (empty for none).
        QTest::newRow("up") << "hbAddDocsMoveUp" << 2 << QList<int>{2} << QStringList{"a.htm", "c.htm", "b.htm"}
                            << 1 << QList<int>{1} << "";
        QTest::newRow("down") << "hbAddDocsMoveDown" << 0 << QList<int>{0} << QStringList{"b.htm", "a.htm", "c.htm"}
                              << 1 << QList<int>{1} << "";
        // b.htm at row 1 moves down to row 2. The selection follows it, so {0, 1} becomes {0, 2},
        // and row 0 stays selected in place.
        QTest::newRow("only the current entry moves")
            << "hbAddDocsMoveDown" << 1 << QList<int>{0, 1} << QStringList{"a.htm", "c.htm", "b.htm"} << 2
            << QList<int>{0, 2} << "";
        // The current b.htm moves up to row 0 although only c.htm is selected. The selection on
        // row 2 is untouched.
        QTest::newRow("a current entry that is not selected moves too")
            << "hbAddDocsMoveUp" << 1 << QList<int>{2} << QStringList{"b.htm", "a.htm", "c.htm"} << 0
            << QList<int>{2} << "";
        // At either end nothing moves and no warning shows; the current row and selection stay as
        // they were.
        QTest::newRow("up on the first") << "hbAddDocsMoveUp" << 0 << QList<int>{0} << abc << 0 << QList<int>{0} << "";
        QTest::newRow("down on the last") << "hbAddDocsMoveDown" << 2 << QList<int>{2} << abc << 2 << QList<int>{2}
                                          << "";
        // Row -1 leaves no current entry, so the click warns and the order stays a, b, c.
        QTest::newRow("up without a current entry")
            << "hbAddDocsMoveUp" << -1 << QList<int>{} << abc << -1 << QList<int>{} << "Please select a document to move up.";
        QTest::newRow("down without a current entry")
            << "hbAddDocsMoveDown" << -1 << QList<int>{} << abc << -1 << QList<int>{}
            << "Please select a document to move down.";
    }
    void moves() {
        QFETCH(QString, button);
        QFETCH(int, current);
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, order);
        QFETCH(int, currentAfter);
        QFETCH(QList<int>, selectedAfter);
        QFETCH(QString, message);
        WalkToDocuments();
        ListDocuments({"a.htm", "b.htm", "c.htm"});
        Select(current, selected);
        Button(qPrintable(button))->click();
        QListWidget* list = List("lbAddDocs");
        QCOMPARE(Lines("lbAddDocs"), order);
        QCOMPARE(list->currentRow(), currentAfter);
        QList<int> selectedRows;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected()) selectedRows << i;
        QCOMPARE(selectedRows, selectedAfter);
        if (message.isEmpty()) {
            QVERIFY(boxes_->shown.empty());
        } else {
            QCOMPARE(Shown(), std::vector<std::string>{message.toStdString()});
            QCOMPARE(boxes_->shown[0].kind, MessageKind::Warning);
        }
        // The list must hold the focus only when something moved. Rows that change nothing do not
        // check the focus.
        if (order != QStringList{"a.htm", "b.htm", "c.htm"})
            QCOMPARE(form_->focusWidget(), static_cast<QWidget*>(list));
        // Three entries keep every button enabled, whatever the click did.
        QCOMPARE(ButtonStates(), QString("1111"));
    }

    void tableOfContentsSwitch() {
        WalkToDocuments();
        ListDocuments({"a.htm"});
        QCheckBox* toc = W<QCheckBox>("cbAddDocsCreateTOC");
        // Clearing the box with a real click shows the warning once, as a Warning with only an OK
        // button.
        QTest::mouseClick(toc, Qt::LeftButton);
        QVERIFY(!toc->isChecked());
        QCOMPARE(Shown(), std::vector<std::string>{kWithoutToc});
        QCOMPARE(boxes_->shown[0].kind, MessageKind::Warning);
        QCOMPARE(boxes_->shown[0].buttons, MessageButtons::Ok);
        // Without the generated page Next skips the Table of Contents page.
        Next()->click();
        QCOMPARE(Page(), QString("images"));
        Back()->click();
        QCOMPARE(Page(), QString("documents"));
        // Ticking it again says nothing.
        QTest::mouseClick(toc, Qt::LeftButton);
        QVERIFY(toc->isChecked());
        QCOMPARE(boxes_->shown.size(), std::size_t(1));
        // With the box ticked again, Next goes to the Table of Contents page once more.
        Next()->click();
        QCOMPARE(Page(), QString("toc"));
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test, with init before
// and cleanup after each one.
QTEST_MAIN(DocumentsPageTest)
#include "DocumentsPageTest.moc"
