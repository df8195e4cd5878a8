// The Publishing page: entering it publishes the e-book.
//
// Still to come here: AssemblePackage (the assembly run in the work folder) and Publish
// (the compiler run, which ends by showing the Finished page), and the page's label in
// PublishingPage.ui.
#include "app/TForm1.h"

namespace quillory {

void TForm1::ConnectPublishingPage() {}

void TForm1::EnterPublishingPage() {
    ShowWizardSheet(tsPublishing, "Publishing Ebook...", sbiPublish);
    SetButtons(false, false, false);
    Record.PublicationDate = TodayText();
    if (rbSourceNew->isChecked()) AssemblePackage();
    Publish();
}

void TForm1::AssemblePackage() {
    // Not built yet: the package is not assembled.
}

void TForm1::Publish() {
    // Not built yet: nothing is compiled and the Finished page is not reached.
}

}  // namespace quillory
