/*
 * Checks once, when the page is built, whether a reading application is installed; only when none
 * is found does the page show its warning and the download link, which opens in the browser.
 */
#include "app/IntroPage.h"

#include "book/Config.h"
#include "platform/ReaderDetection.h"
#include "widgets/EventHooks.h"

namespace quillory {

IntroPage::IntroPage(const WizardContext& context, QWidget* parent) : WizardPage(context, parent) {
    ui.setupUi(this);
    ConnectClick(ui.lblDownloadReaderURL, [this] { lblDownloadReaderURLClick(); });
    // Detection runs only here: ReaderInstalled() later reads whether this label is hidden rather
    // than checking again.
    const bool missing = !IsReaderInstalled();
    ui.lblReaderNotInstalled->setVisible(missing);
    ui.lblDownloadReaderURL->setVisible(missing);
}

void IntroPage::Enter() {
    Frame.SetButtons(false, true, true);
    Frame.FocusNext();
}

void IntroPage::lblDownloadReaderURLClick() { OpenWebAddress(ReaderDownloadAddress); }

}  // namespace quillory
