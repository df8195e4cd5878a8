// The Images page: the cover and Ex Libris pictures.
//
// Still to come here: preparing the pictures on entry (between the sidebar picture and
// the buttons), PageControl3 showing tsiDesktop and the focus on hbImagesDesktopBrowse,
// and the page's handlers; the controls go to ImagesPage.ui.
#include "app/TForm1.h"

namespace quillory {

void TForm1::ConnectImagesPage() {}

void TForm1::EnterImagesPage() {
    ShowWizardSheet(tsImages, "Images", sbiImages);
    SetButtons(true, true, true);
    btnNext->setFocus();
}

}  // namespace quillory
