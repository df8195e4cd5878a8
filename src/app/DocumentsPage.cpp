// The Documents page: the documents of the e-book in reading order.
//
// Still to come here: the list operations (hbAddDocsAddClick, hbAddDocsRemoveClick,
// hbAddDocsMoveUpClick, hbAddDocsMoveDownClick) and cbAddDocsCreateTOCClick, with their
// controls in DocumentsPage.ui.
#include "app/TForm1.h"

namespace quillory {

void TForm1::ConnectDocumentsPage() {
    connect(lblAddDocsMoreInfo, &THotLabel::clicked, this, &TForm1::lblAddDocsMoreInfoClick);
}

void TForm1::EnterDocumentsPage() {
    // Every arrival here starts the spine and the table of contents afresh.
    Record.SpineDocuments.Clear();
    Record.TocTargets.Clear();
    Record.TocIncluded.Clear();
    Record.TocTitles.Clear();
    Record.TocDescriptions.Clear();
    CaptureDescriptionPage();
    ShowWizardSheet(tsDocuments, "Documents", sbiDocuments);
    SetButtons(true, lbAddDocs->count() > 0, true);
    lbAddDocs->setFocus();
}

void TForm1::lblAddDocsMoreInfoClick() {
    OpenInfoPage("documents", "Adding Documents",
                 "Add documents, chapters, and other sectional pages to the spine of the ebook. The order "
                 "listed will be the order in which they will be read.\r\n\r\nDuring publication all "
                 "linked pages, images, and out-of-spine content will automatically be scanned for and "
                 "included in the ebook. Only add documents that you want listed in the Table of "
                 "Contents.\r\n\r\nTo create pagelets or pop-up definitions, do not add them to the "
                 "spine. As long as a link to them exists in other documents, the pagelet will "
                 "automatically be included in the ebook. ");
}

}  // namespace quillory
