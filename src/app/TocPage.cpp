// The Table of Contents page: one ticked line per document and named anchor, the title
// and description of the selected entry, the chapter heading, and the title check on
// Next. Every edit goes into the record at once.
#include <QEvent>
#include <QKeyEvent>
#include <QSet>
#include <QSignalBlocker>

#include "app/WizardWindow.h"
#include "frontmatter/TableOfContents.h"
#include "platform/MessageBoxes.h"
#include "platform/QtText.h"
#include "text/TextUtils.h"
#include "widgets/EventHooks.h"

namespace quillory {

namespace {

// Runs a handler on the release of a key that was pressed in the widget. The release of
// a key that closed a message box lands in the widget that gets the focus back; counted
// there, the title edit's warning would come back at once, and a keyboard could never
// leave it.
class PairedKeyUp : public QObject {
public:
    PairedKeyUp(QWidget* widget, std::function<void()> handler) : QObject(widget), handler_(std::move(handler)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            pressed_.insert(static_cast<QKeyEvent*>(event)->key());
        } else if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->isAutoRepeat()) return false;
            if (pressed_.remove(key->key())) handler_();
        } else if (event->type() == QEvent::FocusOut) {
            pressed_.clear();
        }
        return false;
    }

private:
    std::function<void()> handler_;
    QSet<int> pressed_;
};

}  // namespace

void WizardWindow::ConnectTocPage() {
    connect(lblChapterHeadingMoreInfo, &THotLabel::clicked, this, &WizardWindow::lblChapterHeadingMoreInfoClick);
    connect(lbTOC, &QListWidget::itemSelectionChanged, this, &WizardWindow::lbTOCClick);
    connect(lbTOC, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Toggling a tick box selects its line first, so the handler sees that line.
        if (!item->isSelected()) lbTOC->setCurrentItem(item);
        lbTOCClickCheck();
    });
    new PairedKeyUp(ebTOCTitle, [this] { ebTOCTitleKeyUp(); });
    ConnectKeyUp(ebTOCDescription, [this] { ebTOCDescriptionKeyUp(); });
    ConnectKeyUp(ebChapterHeading, [this] { ebChapterHeadingKeyUp(); });
}

void WizardWindow::EnterTocPage() {
    // The entries are built once after each visit of the Documents page; coming back
    // from the Images page or the info page keeps every title, description and tick.
    BuildTocEntries(Record, DocumentList(), Global.SourceFolder);
    {
        const QSignalBlocker blocker(lbTOC);
        lbTOC->clear();
        for (const std::string& target : Record.TocTargets) {
            auto* item = new QListWidgetItem(ToQString(target), lbTOC);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Record.TocIncluded.Value(target) == "True" ? Qt::Checked : Qt::Unchecked);
        }
    }
    ebChapterHeading->setText(ToQString(Global.ChapterHeading));
    ShowWizardSheet(tsTOC, "Table of Contents", sbiTOC);
    SetButtons(true, true, true);
    {
        // The first line is selected; its stored title is shown as it is (no default).
        const QSignalBlocker blocker(lbTOC);
        if (lbTOC->count() > 0) lbTOC->setCurrentRow(0);
    }
    const std::string first = Record.TocTargets.Empty() ? std::string() : Record.TocTargets[0];
    ebTOCTitle->setText(ToQString(Record.TocTitles.Value(first)));
    ebTOCDescription->setText(ToQString(Record.TocDescriptions.Value(first)));
    lbTOC->setFocus();
    ebTOCTitle->setFocus();
}

bool WizardWindow::SelectedTocTarget(std::string& target) const {
    const QList<QListWidgetItem*> selected = lbTOC->selectedItems();
    if (selected.isEmpty()) return false;
    target = FromQString(selected.first()->text());
    return true;
}

void WizardWindow::lbTOCClick() {
    std::string target;
    if (!SelectedTocTarget(target)) {
        ShowMessage(MessageKind::Warning, "Please select a destination.");
        return;
    }
    if (target.empty()) return;
    // An empty stored title shows the document name; that default is not stored.
    ebTOCTitle->setText(ToQString(ShownTocTitle(Record, target)));
    ebTOCDescription->setText(ToQString(Record.TocDescriptions.Value(target)));
    ebTOCTitle->setFocus();
}

void WizardWindow::lbTOCClickCheck() {
    std::string target;
    if (!SelectedTocTarget(target)) {
        ShowMessage(MessageKind::Warning, "Please select a destination.");
        return;
    }
    const QListWidgetItem* line = lbTOC->selectedItems().first();
    Record.TocIncluded.SetValue(target, line->checkState() == Qt::Checked ? "True" : "False");
}

void WizardWindow::ebTOCTitleKeyUp() {
    std::string target;
    if (!SelectedTocTarget(target)) return;
    const std::string text = Trim(FromQString(ebTOCTitle->text()));
    if (text.empty()) {
        // The stored title stays: an entry never loses its title from here.
        ShowMessage(MessageKind::Warning, "A title is required for all entries in the Table of Contents.");
        return;
    }
    Record.TocTitles.SetValue(target, text);
}

void WizardWindow::ebTOCDescriptionKeyUp() {
    std::string target;
    if (!SelectedTocTarget(target)) return;
    Record.TocDescriptions.SetValue(target, Trim(FromQString(ebTOCDescription->text())));
}

void WizardWindow::ebChapterHeadingKeyUp() {
    std::string target;
    if (!SelectedTocTarget(target)) return;
    // An empty heading switches headings and numbers off.
    Global.ChapterHeading = Trim(FromQString(ebChapterHeading->text()));
}

bool WizardWindow::ValidateTocTitles() {
    const TocTitleCheck check = quillory::ValidateTocTitles(Record);
    if (check.Duplicates) ShowMessage(MessageKind::Warning, check.Warning);
    return check.Duplicates;
}

void WizardWindow::lblChapterHeadingMoreInfoClick() {
    OpenInfoPage("toc", "Chapter Headings",
                 "A standard chapter heading can be added to the titles of all Table of Contents entries. "
                 "If you do not want chapter headings to appear, leave the Heading field blank. \r\n\r\n"
                 "To include chapter numbers, insert the pound sign \"#\" wherever you want the chapter "
                 "number to appear. This will produce consecutive numbering for all entries in the Table "
                 "of Contents. Any entry that is unchecked will be omitted from the Table of Contents and "
                 "from the chapter numbering order. A blank space is inserted between the heading and the "
                 "title.\r\n\r\nExample: if the third entry's title is \"Something Happens\"\r\n\r\n"
                 "         \"#.\"  produces  \"3. Something Happens\".\r\n"
                 "         \"Chapter #:\"  produces  \"Chapter 3: Something Happens\"");
}

}  // namespace quillory
