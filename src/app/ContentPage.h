#pragma once
#include "app/WizardPage.h"
#include "ui_ContentPage.h"

namespace quillory {

// The Content Type page: content type, language and identifier.
class ContentPage : public WizardPage {
public:
    ContentPage(const WizardContext& context, QWidget* parent);
    void Enter() override;
    void Capture() override;

private:
    void cbIdentifierSchemeChange();
    void ebIdentifierKeyUp();
    void cbLanguageChange();

    ::Ui::ContentPage ui;
};

}  // namespace quillory
