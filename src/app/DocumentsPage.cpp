#include "app/DocumentsPage.h"

#include "package/DocumentIntake.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformError.h"
#include "platform/QtText.h"
#include "text/TextUtils.h"
#include "widgets/ShellDialogs.h"

namespace quillory {

namespace {

// "Pages (htm, html, txt, xhtml, xml)|*.htm;*.html;*.txt;*.xhtml;*.xml|All files (*)|*": the
// documents a new e-book takes, and every file (a plain text without an extension).
std::string DocumentFilter() {
    std::string kinds, patterns;
    for (const std::string ending : kDocumentEndings) {
        kinds += (kinds.empty() ? "" : ", ") + ending.substr(1);
        patterns += (patterns.empty() ? "*" : ";*") + ending;
    }
    return "Pages (" + kinds + ")|" + patterns + "|All files (*)|*";
}

}  // namespace

DocumentsPage::DocumentsPage(const WizardContext& context, QWidget* parent) : WizardPage(context, parent) {
    ui.setupUi(this);
    connect(ui.lblAddDocsMoreInfo, &THotLabel::clicked, this, &DocumentsPage::lblAddDocsMoreInfoClick);
    connect(ui.hbAddDocsAdd, &QPushButton::clicked, this, &DocumentsPage::hbAddDocsAddClick);
    connect(ui.hbAddDocsRemove, &QPushButton::clicked, this, &DocumentsPage::hbAddDocsRemoveClick);
    connect(ui.hbAddDocsMoveUp, &QPushButton::clicked, this, &DocumentsPage::hbAddDocsMoveUpClick);
    connect(ui.hbAddDocsMoveDown, &QPushButton::clicked, this, &DocumentsPage::hbAddDocsMoveDownClick);
    connect(ui.cbAddDocsCreateTOC, &QCheckBox::toggled, this, &DocumentsPage::cbAddDocsCreateTOCClick);
}

void DocumentsPage::Enter() {
    // Every arrival here starts the spine and the table of contents afresh.
    Record.SpineDocuments.Clear();
    Record.TocTargets.Clear();
    Record.TocIncluded.Clear();
    Record.TocTitles.Clear();
    Record.TocDescriptions.Clear();
    Frame.SetButtons(true, ui.lbAddDocs->count() > 0, true);
    ui.lbAddDocs->setFocus();
}

bool DocumentsPage::MayGoOn() {
    const Verdict present = CheckListedDocuments(DocumentList(), Global.SourceFolder);
    if (!present.Accepted) ShowMessage(MessageKind::Warning, present.Reason);
    return present.Accepted;
}

StringList DocumentsPage::DocumentList() const {
    StringList list;
    for (int i = 0; i < ui.lbAddDocs->count(); ++i) list.Add(FromQString(ui.lbAddDocs->item(i)->text()));
    return list;
}

void DocumentsPage::UpdateDocumentButtons() {
    // The states follow the number of entries, never the selection.
    const int count = ui.lbAddDocs->count();
    ui.hbAddDocsRemove->setEnabled(count >= 1);
    Frame.EnableNext(count >= 1);
    ui.hbAddDocsMoveUp->setEnabled(count >= 2);
    ui.hbAddDocsMoveDown->setEnabled(count >= 2);
}

void DocumentsPage::hbAddDocsAddClick() {
    TOpenFileDialog& dialog = OpenDialogSettings;
    dialog.MultiSelect = 1;
    dialog.DefaultExt.clear();  // a typed name is taken as it is
    dialog.Filter = DocumentFilter();
    dialog.FilterIndex = 0;
    dialog.InitialDir = Global.SourceFolder;
    dialog.DialogTitle = "Open Documents";
    try {
        if (!ExecuteOpenDialog()) return;
    } catch (const PlatformError& e) {
        ShowMessage(MessageKind::Error, e.what());
        return;
    }
    // The folder moves before any check, so it stands even for a refused selection.
    const std::string previousFolder = Global.SourceFolder;
    Global.SourceFolder = ExtractFilePath(dialog.FileName);
    if (dialog.FileCount == 0) return;

    StringList chosen;
    chosen.SetText(dialog.Files);
    const DocumentIntake intake =
        TakeDocuments(DocumentList(), std::vector<std::string>(chosen.begin(), chosen.end()));
    for (const Verdict* verdict : {&intake.Kinds, &intake.Encodings})
        if (!verdict->Accepted) {
            ShowMessage(MessageKind::Warning, verdict->Reason);
            return;
        }

    // Every document is read from the one source folder: those listed from another
    // folder will not be found there any more. The user may still go on.
    const StringList listed = DocumentList();
    if (!listed.Empty() && !previousFolder.empty() && previousFolder != Global.SourceFolder) {
        std::string left;
        for (const std::string& name : listed)
            if (!FileExists(Global.SourceFolder + name)) left += name + "\r\n";
        if (!left.empty())
            ShowMessage(MessageKind::Warning,
                        "These documents were added from the folder \"" + previousFolder +
                            "\" and will no longer be found there: documents are now read from the folder \"" +
                            Global.SourceFolder +
                            "\". Remove them and add them again from the new folder, or copy them into it.\r\n\r\n" +
                            left);
    }

    for (const std::string& name : intake.Added) ui.lbAddDocs->addItem(ToQString(name));
    UpdateDocumentButtons();
    // Off Add: Enter goes on, arrows walk the list.
    ui.lbAddDocs->setFocus();
}

void DocumentsPage::hbAddDocsRemoveClick() {
    if (ui.lbAddDocs->count() == 0) return;
    if (!ui.lbAddDocs->currentItem()) {
        ShowMessage(MessageKind::Warning, "Please select a document to remove.");
        return;
    }
    if (ui.lbAddDocs->selectedItems().isEmpty()) return;
    for (int i = ui.lbAddDocs->count() - 1; i >= 0; --i) {
        if (!ui.lbAddDocs->item(i)->isSelected()) continue;
        // A copy left in the work folder goes with the entry; a missing one is no matter.
        const std::string copy = Global.WorkFolder + FromQString(ui.lbAddDocs->item(i)->text());
        if (FileExists(copy)) (void)DeleteFileAt(copy);
        delete ui.lbAddDocs->takeItem(i);
    }
    ui.lbAddDocs->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    UpdateDocumentButtons();
    // Off Remove, which has nothing selected to remove now: the list takes the keys, or,
    // once it is empty, Add.
    if (ui.lbAddDocs->count() > 0)
        ui.lbAddDocs->setFocus();
    else
        ui.hbAddDocsAdd->setFocus();
}

void DocumentsPage::MoveCurrentDocument(int step) {
    const int from = ui.lbAddDocs->currentRow();
    const int to = from + step;
    if (ui.lbAddDocs->count() < 2 || to < 0 || to >= ui.lbAddDocs->count()) return;
    // Only the current entry moves: the two entries exchange their texts and their
    // selection marks, and the moved one is current again at its new place.
    QListWidgetItem* moving = ui.lbAddDocs->item(from);
    QListWidgetItem* other = ui.lbAddDocs->item(to);
    const QString movingText = moving->text();
    const bool movingSelected = moving->isSelected();
    const bool otherSelected = other->isSelected();
    moving->setText(other->text());
    other->setText(movingText);
    moving->setSelected(otherSelected);
    other->setSelected(movingSelected);
    ui.lbAddDocs->selectionModel()->setCurrentIndex(ui.lbAddDocs->model()->index(to, 0), QItemSelectionModel::NoUpdate);
    ui.lbAddDocs->setFocus();
}

void DocumentsPage::hbAddDocsMoveUpClick() {
    if (!ui.lbAddDocs->currentItem()) {
        ShowMessage(MessageKind::Warning, "Please select a document to move up.");
        return;
    }
    MoveCurrentDocument(-1);
}

void DocumentsPage::hbAddDocsMoveDownClick() {
    if (!ui.lbAddDocs->currentItem()) {
        ShowMessage(MessageKind::Warning, "Please select a document to move down.");
        return;
    }
    MoveCurrentDocument(+1);
}

void DocumentsPage::cbAddDocsCreateTOCClick() {
    if (ui.cbAddDocsCreateTOC->isChecked()) return;
    ShowMessage(MessageKind::Warning,
                "Without a Table of Contents page, readers cannot navigate through an ebook. \r\n\r\nIf you do "
                "not want one generated for you, then you MUST create and include your own Table of Contents "
                "page named \"toc.xhtml\".");
}

void DocumentsPage::lblAddDocsMoreInfoClick() {
    Frame.OpenInfoPage(PageId::Documents, "Adding Documents",
                 "Add documents, chapters, and other sectional pages to the spine of the ebook. The order "
                 "listed will be the order in which they will be read.\r\n\r\nDuring publication all "
                 "linked pages, images, and out-of-spine content will automatically be scanned for and "
                 "included in the ebook. Only add documents that you want listed in the Table of "
                 "Contents.\r\n\r\nTo create pagelets or pop-up definitions, do not add them to the "
                 "spine. As long as a link to them exists in other documents, the pagelet will "
                 "automatically be included in the ebook. ");
}

}  // namespace quillory
