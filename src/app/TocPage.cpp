// The Table of Contents page.
//
// Still to come here: building and refreshing the table-of-contents lists and lbTOC on
// entry (around the shared settings below, focus lbTOC then ebTOCTitle), the page's
// handlers, and ValidateTocTitles; the controls go to TocPage.ui.
#include "app/TForm1.h"

namespace quillory {

void TForm1::ConnectTocPage() {
    connect(lblChapterHeadingMoreInfo, &THotLabel::clicked, this, &TForm1::lblChapterHeadingMoreInfoClick);
}

void TForm1::EnterTocPage() {
    ShowWizardSheet(tsTOC, "Table of Contents", sbiTOC);
    SetButtons(true, true, true);
    btnNext->setFocus();
}

bool TForm1::ValidateTocTitles() {
    // No titles are checked yet: nothing stops Next.
    return false;
}

void TForm1::lblChapterHeadingMoreInfoClick() {
    OpenInfoPage("toc", "Chapter Headings",
                 "A standard chapter heading can be added to the titles of all Table of Contents entries. "
                 "If you do not want chapter headings to appear, leave the Heading field blank. \r\n\r\n"
                 "To include chapter numbers, insert the pound sign \"#\" wherever you want the chapter "
                 "number to appear. This will produce consecutive numbering for all entries in the Table "
                 "of Contents. Any entry that is unchecked will be omitted from the Table of Contents and "
                 "from the chapter numbering order. A blank space is inserted between the heading and the "
                 "title.\r\n\r\nExample: if the third entry's title is \"Something Happens\"\r\n\r\n"
                 "         \"#.\"  produces  \"3. Something Happens\".\r\n"
                 "         \"Chapter #:\"  produces  \"Chapter 3: Something Happens\"");
}

}  // namespace quillory
