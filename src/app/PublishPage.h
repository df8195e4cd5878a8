#pragma once
#include "app/WizardPage.h"
#include "ui_PublishPage.h"

namespace quillory {

class SourcePage;

// The Ready To Publish page: the switch that personalises a new e-book with an Ex Libris
// page, and the page's four texts. The texts are settings: each edit stores its trimmed
// text at once, and a blank edit keeps the last text it had. Under them the switch for
// an EPUB copy beside the .lit book, a setting too, offered for every e-book.
class PublishPage : public WizardPage {
public:
    // An imported package (the Source page's choice) is never personalised.
    PublishPage(const WizardContext& context, const SourcePage& source, QWidget* parent);
    void Enter() override;

private:
    void cbPublishPersonalizeClick();
    void cbPublishEpubClick();
    // Moves cbPublishEpub up under the last of the controls above it that is shown.
    void PlacePublishEpubBox();
    void ShowExLibrisNote();
    void ebExLibrisCaptionChange();
    void ebExLibrisNameChange();
    void ebExLibrisLocationChange();
    void ebExLibrisDateChange();

    ::Ui::PublishPage ui;
    const SourcePage& source_;
};

}  // namespace quillory
