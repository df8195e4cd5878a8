// The Content Type page: content type, language and identifier.
#include "book/Metadata.h"
#include "app/TForm1.h"
#include "platform/QtText.h"
#include "text/TextUtils.h"
#include "widgets/EventHooks.h"

namespace quillory {

namespace {
constexpr const char* kNoIdentifier = "I don't have one";
}

void TForm1::ConnectContentPage() {
    connect(cbIdentifierScheme, &QComboBox::editTextChanged, this, &TForm1::cbIdentifierSchemeChange);
    ConnectKeyUp(ebIdentifier, [this] { ebIdentifierKeyUp(); });
    connect(ebIdentifier, &QLineEdit::textEdited, this, &TForm1::ebIdentifierKeyUp);
    connect(cbLanguage, &QComboBox::editTextChanged, this, &TForm1::cbLanguageChange);
}

void TForm1::EnterContentPage() {
    CaptureAuthorPage();
    ShowWizardSheet(tsContent, "Content Type", sbiAuthorContentDescription);
    SetButtons(true, true, true);
    cbDocType->setFocus();
}

void TForm1::CaptureContentPage() {
    Record.DocType = FromQString(cbDocType->currentText());
    Record.IdentifierValue = Trim(FromQString(ebIdentifier->text()));
    Record.IdentifierScheme = FromQString(cbIdentifierScheme->currentText());
    Record.Language = LanguageCode(FromQString(cbLanguage->currentText()));
    if (Record.IdentifierScheme == kNoIdentifier) {
        // The wizard makes an identifier, a new one at every capture.
        Record.IdentifierScheme = "Quillory";
        Record.IdentifierValue = MakeRandomIdentifier();
    }
}

void TForm1::cbIdentifierSchemeChange() {
    const std::string scheme = FromQString(cbIdentifierScheme->currentText());
    const bool own = scheme != kNoIdentifier;
    ebIdentifier->setEnabled(own);
    lblIdentifier->setEnabled(own);
    lblIdentifier->setText(own ? ToQString("Enter the " + scheme + " value:")
                               : QStringLiteral("Enter the identifier value:"));
}

void TForm1::ebIdentifierKeyUp() {
    if (FromQString(cbIdentifierScheme->currentText()) == kNoIdentifier) return;
    btnNext->setEnabled(!Trim(FromQString(ebIdentifier->text())).empty());
}

void TForm1::cbLanguageChange() { Record.Language = LanguageCode(FromQString(cbLanguage->currentText())); }

}  // namespace quillory
