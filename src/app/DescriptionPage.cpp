// The Description page: subjects, description and coverage.
#include "app/WizardWindow.h"
#include "book/Metadata.h"
#include "platform/QtText.h"

namespace quillory {

void WizardWindow::ConnectDescriptionPage() {
    connect(ebDescription, &QLineEdit::textChanged, this, &WizardWindow::ebDescriptionChange);
    connect(ebCoverage, &QLineEdit::textChanged, this, &WizardWindow::ebDescriptionChange);
}

void WizardWindow::EnterDescriptionPage() {
    CaptureContentPage();
    ShowWizardSheet(tsDescription, "Description", sbiAuthorContentDescription);
    // Next follows the core's rule (both texts, or neither), which the page's note tells.
    SetButtons(true, DescriptionNextAllowed(), true);
    lbSubjects->setFocus();
}

bool WizardWindow::DescriptionNextAllowed() const {
    return CheckDescription(FromQString(ebDescription->text()), FromQString(ebCoverage->text())).Accepted;
}

void WizardWindow::CaptureDescriptionPage() {
    Record.Subjects.Clear();
    for (int i = 0; i < lbSubjects->count(); ++i) {
        const QListWidgetItem* item = lbSubjects->item(i);
        if (item->checkState() == Qt::Checked) Record.Subjects.Add(FromQString(item->text()));
    }
    Record.Description = FromQString(ebDescription->text());
    Record.Coverage = FromQString(ebCoverage->text());
}

void WizardWindow::ebDescriptionChange() { btnNext->setEnabled(DescriptionNextAllowed()); }

}  // namespace quillory
