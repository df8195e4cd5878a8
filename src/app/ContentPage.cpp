// The Content Type page: content type, language and identifier.
#include "book/Metadata.h"
#include "book/Vocabularies.h"
#include "app/WizardWindow.h"
#include "platform/QtText.h"
#include "text/TextUtils.h"
#include "widgets/EventHooks.h"

namespace quillory {

namespace {

void FillList(QComboBox* box, const Vocabulary& vocabulary) {
    for (const char* item : vocabulary.Items) box->addItem(QString::fromLatin1(item));
    box->setCurrentIndex(static_cast<int>(vocabulary.Start));
}

}  // namespace

void WizardWindow::FillVocabularyLists() {
    FillList(cbDocType, ContentTypes());
    FillList(cbLanguage, Languages());
    FillList(cbIdentifierScheme, IdentifierSchemes());
    for (const char* subject : Subjects().Items) {
        auto* item = new QListWidgetItem(QString::fromLatin1(subject), lbSubjects);
        item->setCheckState(Qt::Unchecked);
    }
}

void WizardWindow::ConnectContentPage() {
    connect(cbIdentifierScheme, &QComboBox::editTextChanged, this, &WizardWindow::cbIdentifierSchemeChange);
    ConnectKeyUp(ebIdentifier, [this] { ebIdentifierKeyUp(); });
    connect(ebIdentifier, &QLineEdit::textEdited, this, &WizardWindow::ebIdentifierKeyUp);
    connect(cbLanguage, &QComboBox::editTextChanged, this, &WizardWindow::cbLanguageChange);
}

void WizardWindow::EnterContentPage() {
    CaptureAuthorPage();
    ShowWizardSheet(tsContent, "Content Type", sbiAuthorContentDescription);
    SetButtons(true, true, true);
    cbDocType->setFocus();
}

void WizardWindow::CaptureContentPage() {
    Record.DocType = FromQString(cbDocType->currentText());
    Record.Language = LanguageCode(FromQString(cbLanguage->currentText()));
    // A generated identifier is a new one at every capture.
    const BookIdentifier identifier =
        ChooseIdentifier(FromQString(cbIdentifierScheme->currentText()), FromQString(ebIdentifier->text()));
    Record.IdentifierScheme = identifier.Scheme;
    Record.IdentifierValue = identifier.Value;
}

void WizardWindow::cbIdentifierSchemeChange() {
    const std::string scheme = FromQString(cbIdentifierScheme->currentText());
    const bool own = scheme != kNoIdentifierScheme;
    ebIdentifier->setEnabled(own);
    lblIdentifier->setEnabled(own);
    lblIdentifier->setText(own ? ToQString("Enter the " + scheme + " value:")
                               : QStringLiteral("Enter the identifier value:"));
}

void WizardWindow::ebIdentifierKeyUp() {
    if (FromQString(cbIdentifierScheme->currentText()) == kNoIdentifierScheme) return;
    btnNext->setEnabled(!Trim(FromQString(ebIdentifier->text())).empty());
}

void WizardWindow::cbLanguageChange() { Record.Language = LanguageCode(FromQString(cbLanguage->currentText())); }

}  // namespace quillory
