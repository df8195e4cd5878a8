#pragma once
#include "app/WizardPage.h"
#include "ui_InfoPage.h"

namespace quillory {

// The info page: a help topic opened by a "More info..." link, and "Return to wizard".
class InfoPage : public WizardPage {
public:
    InfoPage(const WizardContext& context, QWidget* parent);
    void Enter() override;

    // Takes the topic; "Return to wizard" leads back to returnTo.
    void Open(PageId returnTo, const std::string& title, const std::string& text);
    // The page "Return to wizard" leads back to.
    PageId ReturnPage() const { return returnTo_; }

private:
    void HotLabel1Click();

    ::Ui::InfoPage ui;
    PageId returnTo_ = PageId::Intro;
};

}  // namespace quillory
