// The Finished page: the outcome of the publication.
//
// Still to come here: the page's links and their handlers; the controls go to
// FinishedPage.ui. The publication run sets the page title and the sidebar picture
// before it shows this page.
#include "app/TForm1.h"

namespace quillory {

void TForm1::ConnectFinishedPage() {}

void TForm1::EnterFinishedPage() {
    ShowWizardSheet(tsFinished, nullptr, nullptr);
    SetButtons(false, true, false);
    btnNext->setText("Finish");
}

}  // namespace quillory
