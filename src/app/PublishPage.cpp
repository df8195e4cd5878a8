// The Ready To Publish page: the switch that personalises a new e-book with an Ex Libris
// page, and the page's four texts. The texts are settings: each edit stores its trimmed
// text at once, and a blank edit keeps the last text it had.
#include "app/TForm1.h"
#include "platform/QtText.h"
#include "text/TextUtils.h"

namespace quillory {

namespace {

// A setting can never be emptied from this page.
void StoreUnlessBlank(const QLineEdit* edit, std::string& setting) {
    const std::string text = Trim(FromQString(edit->text()));
    if (!text.empty()) setting = text;
}

}  // namespace

void TForm1::ConnectPublishPage() {
    connect(cbPublishPersonalize, &QCheckBox::toggled, this, &TForm1::cbPublishPersonalizeClick);
    connect(ebExLibrisCaption, &QLineEdit::textChanged, this, &TForm1::ebExLibrisCaptionChange);
    connect(ebExLibrisName, &QLineEdit::textChanged, this, &TForm1::ebExLibrisNameChange);
    connect(ebExLibrisLocation, &QLineEdit::textChanged, this, &TForm1::ebExLibrisLocationChange);
    connect(ebExLibrisDate, &QLineEdit::textChanged, this, &TForm1::ebExLibrisDateChange);
}

void TForm1::EnterPublishPage() {
    ShowWizardSheet(tsPublish, "Ready To Publish", sbiPublish);
    SetButtons(true, true, true);
    cbPublishPersonalize->setChecked(Global.PersonalizeEbook);
    pnlPublishExLibris->setVisible(Global.PersonalizeEbook);
    ebExLibrisCaption->setText(ToQString(Global.ExLibrisCaption));
    ebExLibrisDate->setText(ToQString(Global.ExLibrisDate));
    ebExLibrisLocation->setText(ToQString(Global.ExLibrisLocation));
    ebExLibrisName->setText(ToQString(Global.ExLibrisName));
    if (rbSourceNew->isChecked()) {
        cbPublishPersonalize->setVisible(true);
        cbPublishPersonalize->setFocus();
    }
    if (rbSourceOPF->isChecked()) {
        // An imported package is never personalised.
        cbPublishPersonalize->setVisible(false);
        pnlPublishExLibris->setVisible(false);
        btnNext->setFocus();
    }
}

void TForm1::cbPublishPersonalizeClick() {
    Global.PersonalizeEbook = cbPublishPersonalize->isChecked();
    pnlPublishExLibris->setVisible(Global.PersonalizeEbook);
}

void TForm1::ebExLibrisCaptionChange() { StoreUnlessBlank(ebExLibrisCaption, Global.ExLibrisCaption); }
void TForm1::ebExLibrisNameChange() { StoreUnlessBlank(ebExLibrisName, Global.ExLibrisName); }
void TForm1::ebExLibrisLocationChange() { StoreUnlessBlank(ebExLibrisLocation, Global.ExLibrisLocation); }
void TForm1::ebExLibrisDateChange() { StoreUnlessBlank(ebExLibrisDate, Global.ExLibrisDate); }

}  // namespace quillory
