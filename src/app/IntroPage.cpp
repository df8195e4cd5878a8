// The Intro page: the welcome, and the link to the reading application when it is
// missing.
#include "book/Config.h"
#include "app/TForm1.h"
#include "widgets/EventHooks.h"

namespace quillory {

void TForm1::ConnectIntroPage() {
    ConnectClick(lblDownloadReaderURL, [this] { lblDownloadReaderURLClick(); });
}

void TForm1::EnterIntroPage() {
    PageControl1->setCurrentWidget(Intro);
    SetButtons(false, true, true);
    btnNext->setFocus();
}

void TForm1::lblDownloadReaderURLClick() { OpenWebAddress(ReaderDownloadAddress); }

}  // namespace quillory
