#pragma once
#include "app/WizardPage.h"
#include "publish/Publication.h"
#include "ui_FinishedPage.h"

namespace quillory {

// The Finished page: the outcome of the publication, with links to read the e-book (or
// the error log), to its sources, and to the About box. The publication run gives the
// page its outcome (ShowOutcome) before it is shown.
class FinishedPage : public WizardPage {
public:
    FinishedPage(const WizardContext& context, QWidget* parent);
    void Enter() override;

    // The page's texts, links, title and sidebar picture from outcome.
    void ShowOutcome(const PublishOutcome& outcome);
    // After a failed publication Back leads to Ready To Publish, to try again.
    void AllowRetry(bool allowed) { publicationFailed_ = allowed; }

private:
    void lblPublicationFinishedActionClick();
    void lblFinishedViewSourcesClick();
    void lblFinishedBrindlecoeURLClick();

    ::Ui::FinishedPage ui;
    PublishOutcome Outcome;           // what the publication run answered
    bool publicationFailed_ = false;  // the last run failed: Back leads to Ready To Publish
};

}  // namespace quillory
