/*
 * Lists the core's subjects as unchecked check boxes. On Capture it rebuilds Record's subjects
 * from those that are checked, in list order, and stores the description and coverage texts. Next
 * follows CheckDescription's verdict on the two texts, tested on arrival and again at each change
 * of either.
 */
#include "app/DescriptionPage.h"

#include "book/Metadata.h"
#include "book/Vocabularies.h"
#include "platform/QtText.h"

namespace quillory {

DescriptionPage::DescriptionPage(const WizardContext& context, QWidget* parent) : WizardPage(context, parent) {
    ui.setupUi(this);
    for (const char* subject : Subjects().Items) {
        auto* item = new QListWidgetItem(QString::fromLatin1(subject), ui.lbSubjects);
        item->setCheckState(Qt::Unchecked);
    }
    connect(ui.ebDescription, &QLineEdit::textChanged, this, &DescriptionPage::ebDescriptionChange);
    connect(ui.ebCoverage, &QLineEdit::textChanged, this, &DescriptionPage::ebDescriptionChange);
}

void DescriptionPage::Enter() {
    // Next follows the core's rule (both texts, or neither), which the page's note tells.
    Frame.SetButtons(true, DescriptionNextAllowed(), true);
    ui.lbSubjects->setFocus();
}

bool DescriptionPage::DescriptionNextAllowed() const {
    return CheckDescription(FromQString(ui.ebDescription->text()), FromQString(ui.ebCoverage->text())).Accepted;
}

void DescriptionPage::Capture() {
    // Cleared first so that a second capture, after going back, does not repeat subjects.
    Record.Subjects.Clear();
    for (int i = 0; i < ui.lbSubjects->count(); ++i) {
        const QListWidgetItem* item = ui.lbSubjects->item(i);
        if (item->checkState() == Qt::Checked) Record.Subjects.Add(FromQString(item->text()));
    }
    // The description and coverage are stored as typed, without trimming.
    Record.Description = FromQString(ui.ebDescription->text());
    Record.Coverage = FromQString(ui.ebCoverage->text());
}

void DescriptionPage::ebDescriptionChange() { Frame.EnableNext(DescriptionNextAllowed()); }

}  // namespace quillory
