#pragma once
#include "app/WizardPage.h"
#include "text/StringList.h"
#include "ui_DocumentsPage.h"

namespace quillory {

// The Documents page: the documents of the e-book in reading order, and the switch for
// the generated table of contents.
class DocumentsPage : public WizardPage {
public:
    DocumentsPage(const WizardContext& context, QWidget* parent);
    void Enter() override;
    // The run reads every listed document from the source folder: Next waits while one
    // is missing there.
    bool MayGoOn() override;

    // The entries of the list in reading order: the spine of a new e-book.
    StringList DocumentList() const;
    // A table of contents is generated (the Table of Contents page comes next).
    bool CreatesToc() const { return ui.cbAddDocsCreateTOC->isChecked(); }

private:
    void lblAddDocsMoreInfoClick();
    void hbAddDocsAddClick();
    void hbAddDocsRemoveClick();
    void hbAddDocsMoveUpClick();
    void hbAddDocsMoveDownClick();
    void cbAddDocsCreateTOCClick();
    // Remove and Next follow whether the list has an entry, the moves whether it has two.
    void UpdateDocumentButtons();
    // Exchanges the current entry with its neighbour (-1 above, +1 below).
    void MoveCurrentDocument(int step);

    ::Ui::DocumentsPage ui;
};

}  // namespace quillory
