#pragma once
#include "app/WizardPage.h"
#include "ui_DescriptionPage.h"

namespace quillory {

// The Description page: subjects, description and coverage.
class DescriptionPage : public WizardPage {
public:
    DescriptionPage(const WizardContext& context, QWidget* parent);
    void Enter() override;
    void Capture() override;

private:
    void ebDescriptionChange();
    // The description and the coverage: both given, or neither.
    bool DescriptionNextAllowed() const;

    ::Ui::DescriptionPage ui;
};

}  // namespace quillory
