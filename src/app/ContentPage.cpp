/*
 * Fills the Content Type page's three lists from the core's vocabularies and, on Capture, writes
 * the chosen content type, language code and identifier into Record. The chosen scheme decides
 * whether the identifier edit and its label can be used. While a scheme is chosen, Next follows
 * whether the edit holds text. The language also reaches Record at each change of its list, not
 * only at Capture.
 */
#include "app/ContentPage.h"

#include "book/Metadata.h"
#include "book/Vocabularies.h"
#include "platform/QtText.h"
#include "text/TextUtils.h"
#include "widgets/EventHooks.h"

namespace quillory {

namespace {

// Selects the vocabulary's Start entry by its position among the items just added.
void FillList(QComboBox* box, const Vocabulary& vocabulary) {
    for (const char* item : vocabulary.Items) box->addItem(QString::fromLatin1(item));
    box->setCurrentIndex(static_cast<int>(vocabulary.Start));
}

}  // namespace

ContentPage::ContentPage(const WizardContext& context, QWidget* parent) : WizardPage(context, parent) {
    ui.setupUi(this);
    // The lists come from the core's vocabularies.
    FillList(ui.cbDocType, ContentTypes());
    FillList(ui.cbLanguage, Languages());
    FillList(ui.cbIdentifierScheme, IdentifierSchemes());
    // The edit inside an editable list is read out with the list's name.
    for (QComboBox* box : {ui.cbDocType, ui.cbLanguage, ui.cbIdentifierScheme})
        if (box->lineEdit()) box->lineEdit()->setAccessibleName(box->accessibleName());
    // The identifier edit is watched both on key release and on textEdited, so Next is tested
    // again after a paste as well as after typing.
    connect(ui.cbIdentifierScheme, &QComboBox::editTextChanged, this, &ContentPage::cbIdentifierSchemeChange);
    ConnectKeyUp(ui.ebIdentifier, [this] { ebIdentifierKeyUp(); });
    connect(ui.ebIdentifier, &QLineEdit::textEdited, this, &ContentPage::ebIdentifierKeyUp);
    connect(ui.cbLanguage, &QComboBox::editTextChanged, this, &ContentPage::cbLanguageChange);
}

void ContentPage::Enter() {
    Frame.SetButtons(true, true, true);
    ui.cbDocType->setFocus();
}

void ContentPage::Capture() {
    Record.DocType = FromQString(ui.cbDocType->currentText());
    Record.Language = LanguageCode(FromQString(ui.cbLanguage->currentText()));
    // A generated identifier is a new one at every capture.
    const BookIdentifier identifier =
        ChooseIdentifier(FromQString(ui.cbIdentifierScheme->currentText()), FromQString(ui.ebIdentifier->text()));
    Record.IdentifierScheme = identifier.Scheme;
    Record.IdentifierValue = identifier.Value;
}

void ContentPage::cbIdentifierSchemeChange() {
    const std::string scheme = FromQString(ui.cbIdentifierScheme->currentText());
    // Any scheme other than kNoIdentifierScheme, typed or picked, asks the user for a value of its
    // own.
    const bool own = scheme != kNoIdentifierScheme;
    ui.ebIdentifier->setEnabled(own);
    ui.lblIdentifier->setEnabled(own);
    ui.lblIdentifier->setText(own ? ToQString("Enter the " + scheme + " value:")
                               : QStringLiteral("Enter the identifier value:"));
}

void ContentPage::ebIdentifierKeyUp() {
    // With no scheme the edit is disabled and its emptiness does not hold back Next, so Next keeps
    // whatever state it had.
    if (FromQString(ui.cbIdentifierScheme->currentText()) == kNoIdentifierScheme) return;
    Frame.EnableNext(!Trim(FromQString(ui.ebIdentifier->text())).empty());
}

void ContentPage::cbLanguageChange() { Record.Language = LanguageCode(FromQString(ui.cbLanguage->currentText())); }

}  // namespace quillory
