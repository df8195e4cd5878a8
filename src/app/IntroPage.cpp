// The Intro page: the welcome, and the link to the reading application when it is
// missing.
#include "book/Config.h"
#include "app/WizardWindow.h"
#include "widgets/EventHooks.h"

namespace quillory {

void WizardWindow::ConnectIntroPage() {
    ConnectClick(lblDownloadReaderURL, [this] { lblDownloadReaderURLClick(); });
}

void WizardWindow::EnterIntroPage() {
    PageControl1->setCurrentWidget(Intro);
    SetButtons(false, true, true);
    btnNext->setFocus();
}

void WizardWindow::lblDownloadReaderURLClick() { OpenWebAddress(ReaderDownloadAddress); }

}  // namespace quillory
