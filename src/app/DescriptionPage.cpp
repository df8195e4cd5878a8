// The Description page: subjects, description and coverage.
#include "app/TForm1.h"
#include "book/Metadata.h"
#include "platform/QtText.h"

namespace quillory {

void TForm1::ConnectDescriptionPage() {
    connect(ebDescription, &QLineEdit::textChanged, this, &TForm1::ebDescriptionChange);
    connect(ebCoverage, &QLineEdit::textChanged, this, &TForm1::ebDescriptionChange);
}

void TForm1::EnterDescriptionPage() {
    CaptureContentPage();
    ShowWizardSheet(tsDescription, "Description", sbiAuthorContentDescription);
    // Next follows the core's rule (both texts, or neither), which the page's note tells.
    SetButtons(true, DescriptionNextAllowed(), true);
    lbSubjects->setFocus();
}

bool TForm1::DescriptionNextAllowed() const {
    return CheckDescription(FromQString(ebDescription->text()), FromQString(ebCoverage->text())).Accepted;
}

void TForm1::CaptureDescriptionPage() {
    Record.Subjects.Clear();
    for (int i = 0; i < lbSubjects->count(); ++i) {
        const QListWidgetItem* item = lbSubjects->item(i);
        if (item->checkState() == Qt::Checked) Record.Subjects.Add(FromQString(item->text()));
    }
    Record.Description = FromQString(ebDescription->text());
    Record.Coverage = FromQString(ebCoverage->text());
}

void TForm1::ebDescriptionChange() { btnNext->setEnabled(DescriptionNextAllowed()); }

}  // namespace quillory
