#include "app/TocPage.h"

#include <QEvent>
#include <QKeyEvent>
#include <QSet>
#include <QSignalBlocker>

#include "app/DocumentsPage.h"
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

TocPage::TocPage(const WizardContext& context, const DocumentsPage& documents, QWidget* parent)
    : WizardPage(context, parent), documents_(documents) {
    ui.setupUi(this);
    connect(ui.lblChapterHeadingMoreInfo, &THotLabel::clicked, this, &TocPage::lblChapterHeadingMoreInfoClick);
    connect(ui.lbTOC, &QListWidget::itemSelectionChanged, this, &TocPage::lbTOCClick);
    connect(ui.lbTOC, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Toggling a tick box selects its line first, so the handler sees that line.
        if (!item->isSelected()) ui.lbTOC->setCurrentItem(item);
        lbTOCClickCheck();
    });
    new PairedKeyUp(ui.ebTOCTitle, [this] { ebTOCTitleKeyUp(); });
    ConnectKeyUp(ui.ebTOCDescription, [this] { ebTOCDescriptionKeyUp(); });
    ConnectKeyUp(ui.ebChapterHeading, [this] { ebChapterHeadingKeyUp(); });
}

void TocPage::Enter() {
    // The entries are built once after each visit of the Documents page; coming back
    // from the Images page or the info page keeps every title, description and tick.
    BuildTocEntries(Record, documents_.DocumentList(), Global.SourceFolder);
    {
        const QSignalBlocker blocker(ui.lbTOC);
        ui.lbTOC->clear();
        for (const std::string& target : Record.TocTargets) {
            auto* item = new QListWidgetItem(ToQString(target), ui.lbTOC);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Record.TocIncluded.Value(target) == "True" ? Qt::Checked : Qt::Unchecked);
        }
    }
    ui.ebChapterHeading->setText(ToQString(Global.ChapterHeading));
    Frame.SetButtons(true, true, true);
    {
        // The first line is selected; its stored title is shown as it is (no default).
        const QSignalBlocker blocker(ui.lbTOC);
        if (ui.lbTOC->count() > 0) ui.lbTOC->setCurrentRow(0);
    }
    const std::string first = Record.TocTargets.Empty() ? std::string() : Record.TocTargets[0];
    ui.ebTOCTitle->setText(ToQString(Record.TocTitles.Value(first)));
    ui.ebTOCDescription->setText(ToQString(Record.TocDescriptions.Value(first)));
    ui.lbTOC->setFocus();
    ui.ebTOCTitle->setFocus();
}

bool TocPage::SelectedTocTarget(std::string& target) const {
    const QList<QListWidgetItem*> selected = ui.lbTOC->selectedItems();
    if (selected.isEmpty()) return false;
    target = FromQString(selected.first()->text());
    return true;
}

void TocPage::lbTOCClick() {
    std::string target;
    if (!SelectedTocTarget(target)) {
        ShowMessage(MessageKind::Warning, "Please select a destination.");
        return;
    }
    if (target.empty()) return;
    // An empty stored title shows the document name; that default is not stored.
    ui.ebTOCTitle->setText(ToQString(ShownTocTitle(Record, target)));
    ui.ebTOCDescription->setText(ToQString(Record.TocDescriptions.Value(target)));
    ui.ebTOCTitle->setFocus();
}

void TocPage::lbTOCClickCheck() {
    std::string target;
    if (!SelectedTocTarget(target)) {
        ShowMessage(MessageKind::Warning, "Please select a destination.");
        return;
    }
    const QListWidgetItem* line = ui.lbTOC->selectedItems().first();
    Record.TocIncluded.SetValue(target, line->checkState() == Qt::Checked ? "True" : "False");
}

void TocPage::ebTOCTitleKeyUp() {
    std::string target;
    if (!SelectedTocTarget(target)) return;
    const std::string text = Trim(FromQString(ui.ebTOCTitle->text()));
    if (text.empty()) {
        // The stored title stays: an entry never loses its title from here.
        ShowMessage(MessageKind::Warning, "A title is required for all entries in the Table of Contents.");
        return;
    }
    Record.TocTitles.SetValue(target, text);
}

void TocPage::ebTOCDescriptionKeyUp() {
    std::string target;
    if (!SelectedTocTarget(target)) return;
    Record.TocDescriptions.SetValue(target, Trim(FromQString(ui.ebTOCDescription->text())));
}

void TocPage::ebChapterHeadingKeyUp() {
    std::string target;
    if (!SelectedTocTarget(target)) return;
    // An empty heading switches headings and numbers off.
    Global.ChapterHeading = Trim(FromQString(ui.ebChapterHeading->text()));
}

bool TocPage::MayGoOn() {
    const TocTitleCheck check = ValidateTocTitles(Record);
    if (check.Duplicates) ShowMessage(MessageKind::Warning, check.Warning);
    return !check.Duplicates;
}

bool TocPage::MayGoBack() {
    return ShowMessage(MessageKind::Information,
                       "Returning to the Documents page will reset all Table\r\nof Contents titles and "
                       "descriptions. \r\n\r\nClick \"Yes\" to continue. Click \"No\" to cancel.",
                       MessageButtons::YesNo) != MessageAnswer::No;
}

void TocPage::lblChapterHeadingMoreInfoClick() {
    Frame.OpenInfoPage(PageId::Toc, "Chapter Headings",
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
