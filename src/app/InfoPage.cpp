#include "app/InfoPage.h"

#include "platform/QtText.h"

namespace quillory {

InfoPage::InfoPage(const WizardContext& context, QWidget* parent) : WizardPage(context, parent) {
    ui.setupUi(this);
    connect(ui.HotLabel1, &THotLabel::clicked, this, &InfoPage::HotLabel1Click);
}

void InfoPage::Enter() {
    // The title was set by the link that opened the page. The way back is the page's
    // only control: the keyboard starts on it.
    Frame.ShowButtons(false);
    ui.HotLabel1->setFocus();
}

void InfoPage::Open(PageId returnTo, const std::string& title, const std::string& text) {
    returnTo_ = returnTo;
    Frame.SetTitle(ToQString(title));
    ui.lblInfoPage->setText(ToDisplayText(text));
}

void InfoPage::HotLabel1Click() {
    Frame.SetTitle(QString());
    ui.lblInfoPage->clear();
    Frame.ShowButtons(true);
    Frame.ShowPage(returnTo_);
}

}  // namespace quillory
