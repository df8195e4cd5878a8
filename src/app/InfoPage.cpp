// The info page: a help topic opened by a "More info..." link, and "Return to wizard".
#include "app/WizardWindow.h"
#include "platform/QtText.h"

namespace quillory {

void WizardWindow::ConnectInfoPage() {
    connect(HotLabel1, &THotLabel::clicked, this, &WizardWindow::HotLabel1Click);
}

void WizardWindow::EnterInfoPage() {
    // The title was set by the link that opened the page.
    ShowWizardSheet(tsInfo, nullptr, sbiInfo);
    btnBack->hide();
    btnNext->hide();
    btnCancel->hide();
}

void WizardWindow::OpenInfoPage(const std::string& returnPage, const std::string& title, const std::string& text) {
    InfoReturnPage = returnPage;
    CurrentPage = "info";
    lblPageTitle->setText(ToQString(title));
    lblInfoPage->setText(ToDisplayText(text));
    ShowCurrentPage();
}

void WizardWindow::HotLabel1Click() {
    lblPageTitle->clear();
    lblInfoPage->clear();
    CurrentPage = InfoReturnPage;
    btnBack->show();
    btnNext->show();
    btnCancel->show();
    ShowCurrentPage();
}

}  // namespace quillory
