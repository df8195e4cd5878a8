// The Documents page: the documents of the e-book in reading order, and the switch for
// the generated table of contents.
#include "app/WizardWindow.h"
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

void WizardWindow::ConnectDocumentsPage() {
    connect(lblAddDocsMoreInfo, &THotLabel::clicked, this, &WizardWindow::lblAddDocsMoreInfoClick);
    connect(hbAddDocsAdd, &QPushButton::clicked, this, &WizardWindow::hbAddDocsAddClick);
    connect(hbAddDocsRemove, &QPushButton::clicked, this, &WizardWindow::hbAddDocsRemoveClick);
    connect(hbAddDocsMoveUp, &QPushButton::clicked, this, &WizardWindow::hbAddDocsMoveUpClick);
    connect(hbAddDocsMoveDown, &QPushButton::clicked, this, &WizardWindow::hbAddDocsMoveDownClick);
    connect(cbAddDocsCreateTOC, &QCheckBox::toggled, this, &WizardWindow::cbAddDocsCreateTOCClick);
}

void WizardWindow::EnterDocumentsPage() {
    // Every arrival here starts the spine and the table of contents afresh.
    Record.SpineDocuments.Clear();
    Record.TocTargets.Clear();
    Record.TocIncluded.Clear();
    Record.TocTitles.Clear();
    Record.TocDescriptions.Clear();
    CaptureDescriptionPage();
    ShowWizardSheet(tsDocuments, "Documents", sbiDocuments);
    SetButtons(true, lbAddDocs->count() > 0, true);
    lbAddDocs->setFocus();
}

StringList WizardWindow::DocumentList() const {
    StringList list;
    for (int i = 0; i < lbAddDocs->count(); ++i) list.Add(FromQString(lbAddDocs->item(i)->text()));
    return list;
}

void WizardWindow::UpdateDocumentButtons() {
    // The states follow the number of entries, never the selection.
    const int count = lbAddDocs->count();
    hbAddDocsRemove->setEnabled(count >= 1);
    btnNext->setEnabled(count >= 1);
    hbAddDocsMoveUp->setEnabled(count >= 2);
    hbAddDocsMoveDown->setEnabled(count >= 2);
}

void WizardWindow::hbAddDocsAddClick() {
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

    for (const std::string& name : intake.Added) lbAddDocs->addItem(ToQString(name));
    UpdateDocumentButtons();
    // Off Add: Enter goes on, arrows walk the list.
    lbAddDocs->setFocus();
}

void WizardWindow::hbAddDocsRemoveClick() {
    if (lbAddDocs->count() == 0) return;
    if (!lbAddDocs->currentItem()) {
        ShowMessage(MessageKind::Warning, "Please select a document to remove.");
        return;
    }
    if (lbAddDocs->selectedItems().isEmpty()) return;
    for (int i = lbAddDocs->count() - 1; i >= 0; --i) {
        if (!lbAddDocs->item(i)->isSelected()) continue;
        // A copy left in the work folder goes with the entry; a missing one is no matter.
        const std::string copy = Global.WorkFolder + FromQString(lbAddDocs->item(i)->text());
        if (FileExists(copy)) (void)DeleteFileAt(copy);
        delete lbAddDocs->takeItem(i);
    }
    lbAddDocs->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    UpdateDocumentButtons();
    // Off Remove, which has nothing selected to remove now: the list takes the keys, or,
    // once it is empty, Add.
    if (lbAddDocs->count() > 0)
        lbAddDocs->setFocus();
    else
        hbAddDocsAdd->setFocus();
}

void WizardWindow::MoveCurrentDocument(int step) {
    const int from = lbAddDocs->currentRow();
    const int to = from + step;
    if (lbAddDocs->count() < 2 || to < 0 || to >= lbAddDocs->count()) return;
    // Only the current entry moves: the two entries exchange their texts and their
    // selection marks, and the moved one is current again at its new place.
    QListWidgetItem* moving = lbAddDocs->item(from);
    QListWidgetItem* other = lbAddDocs->item(to);
    const QString movingText = moving->text();
    const bool movingSelected = moving->isSelected();
    const bool otherSelected = other->isSelected();
    moving->setText(other->text());
    other->setText(movingText);
    moving->setSelected(otherSelected);
    other->setSelected(movingSelected);
    lbAddDocs->selectionModel()->setCurrentIndex(lbAddDocs->model()->index(to, 0), QItemSelectionModel::NoUpdate);
    lbAddDocs->setFocus();
}

void WizardWindow::hbAddDocsMoveUpClick() {
    if (!lbAddDocs->currentItem()) {
        ShowMessage(MessageKind::Warning, "Please select a document to move up.");
        return;
    }
    MoveCurrentDocument(-1);
}

void WizardWindow::hbAddDocsMoveDownClick() {
    if (!lbAddDocs->currentItem()) {
        ShowMessage(MessageKind::Warning, "Please select a document to move down.");
        return;
    }
    MoveCurrentDocument(+1);
}

void WizardWindow::cbAddDocsCreateTOCClick() {
    if (cbAddDocsCreateTOC->isChecked()) return;
    ShowMessage(MessageKind::Warning,
                "Without a Table of Contents page, readers cannot navigate through an ebook. \r\n\r\nIf you do "
                "not want one generated for you, then you MUST create and include your own Table of Contents "
                "page named \"toc.xhtml\".");
}

void WizardWindow::lblAddDocsMoreInfoClick() {
    OpenInfoPage("documents", "Adding Documents",
                 "Add documents, chapters, and other sectional pages to the spine of the ebook. The order "
                 "listed will be the order in which they will be read.\r\n\r\nDuring publication all "
                 "linked pages, images, and out-of-spine content will automatically be scanned for and "
                 "included in the ebook. Only add documents that you want listed in the Table of "
                 "Contents.\r\n\r\nTo create pagelets or pop-up definitions, do not add them to the "
                 "spine. As long as a link to them exists in other documents, the pagelet will "
                 "automatically be included in the ebook. ");
}

}  // namespace quillory
