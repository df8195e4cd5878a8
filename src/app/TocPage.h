#pragma once
#include "app/WizardPage.h"
#include "ui_TocPage.h"

namespace quillory {

class DocumentsPage;

// The Table of Contents page: one ticked line per document and named anchor, the title
// and description of the selected entry, the chapter heading, and the title check on
// Next. Every edit goes into the record at once.
class TocPage : public WizardPage {
public:
    // The entries are made from the documents the Documents page lists.
    TocPage(const WizardContext& context, const DocumentsPage& documents, QWidget* parent);
    void Enter() override;
    // Next waits while two entries share a title (the user has been told).
    bool MayGoOn() override;
    // Back to the Documents page resets every title and description: the user is asked.
    bool MayGoBack() override;

private:
    void lblChapterHeadingMoreInfoClick();
    void lbTOCClick();
    void lbTOCClickCheck();
    void ebTOCTitleKeyUp();
    void ebTOCDescriptionKeyUp();
    void ebChapterHeadingKeyUp();
    // The target of the selected line of lbTOC; false when no line is selected.
    bool SelectedTocTarget(std::string& target) const;

    ::Ui::TocPage ui;
    const DocumentsPage& documents_;
};

}  // namespace quillory
