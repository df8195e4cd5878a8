// The Ready To Publish page: the personalisation (Ex Libris) texts.
//
// Still to come here: filling the personalisation controls on entry, showing
// cbPublishPersonalize with the focus for a new e-book and hiding it and
// pnlPublishExLibris for a package file, and the page's handlers; the controls go to
// PublishPage.ui.
#include "app/TForm1.h"

namespace quillory {

void TForm1::ConnectPublishPage() {}

void TForm1::EnterPublishPage() {
    ShowWizardSheet(tsPublish, "Ready To Publish", sbiPublish);
    SetButtons(true, true, true);
    btnNext->setFocus();
}

}  // namespace quillory
