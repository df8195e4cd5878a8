// The Ready To Publish page: the switch that personalises a new e-book with an Ex Libris
// page, and the page's four texts. The texts are settings: each edit stores its trimmed
// text at once, and a blank edit keeps the last text it had. Under them the switch for
// an EPUB copy beside the .lit book, a setting too, offered for every e-book.
#include "app/TForm1.h"
#include "frontmatter/ExLibris01.h"
#include "platform/QtText.h"
#include "text/TextUtils.h"

namespace quillory {

namespace {

// The design's gap between the Ex Libris panel and the EPUB switch below it, the same as
// between the personalising switch and the panel.
constexpr int kGapBelowExLibrisPanel = 7;

// A setting can never be emptied from this page.
void StoreUnlessBlank(const QLineEdit* edit, std::string& setting) {
    const std::string text = Trim(FromQString(edit->text()));
    if (!text.empty()) setting = text;
}

}  // namespace

void TForm1::ConnectPublishPage() {
    connect(cbPublishPersonalize, &QCheckBox::toggled, this, &TForm1::cbPublishPersonalizeClick);
    connect(cbPublishEpub, &QCheckBox::toggled, this, &TForm1::cbPublishEpubClick);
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
    cbPublishEpub->setChecked(Global.SaveEpubCopy);
    if (rbSourceNew->isChecked()) {
        cbPublishPersonalize->setVisible(true);
        cbPublishPersonalize->setFocus();
    }
    if (rbSourceOPF->isChecked()) {
        // An imported package is never personalised.
        cbPublishPersonalize->setVisible(false);
        pnlPublishExLibris->setVisible(false);
        cbPublishEpub->setFocus();
    }
    PlacePublishEpubBox();
    ShowExLibrisNote();
}

void TForm1::cbPublishPersonalizeClick() {
    Global.PersonalizeEbook = cbPublishPersonalize->isChecked();
    pnlPublishExLibris->setVisible(Global.PersonalizeEbook);
    PlacePublishEpubBox();
    ShowExLibrisNote();
}

// Beside the switch: a personalised new e-book whose name is still the placeholder gets
// no Ex Libris page.
void TForm1::ShowExLibrisNote() {
    lblPublishNoExLibris->setText(QString::fromLatin1(kExLibrisNameMissingNote));
    lblPublishNoExLibris->setVisible(!cbPublishPersonalize->isHidden() && Global.PersonalizeEbook &&
                                     !AddsExLibrisPage(Global));
}

void TForm1::cbPublishEpubClick() { Global.SaveEpubCopy = cbPublishEpub->isChecked(); }

// The EPUB switch follows the controls above it that are shown: under the Ex Libris
// panel, in the panel's place while the panel is hidden, and in the personalising
// switch's place for an imported package, which is never personalised.
void TForm1::PlacePublishEpubBox() {
    int top = pnlPublishExLibris->y() + pnlPublishExLibris->height() + kGapBelowExLibrisPanel;
    if (cbPublishPersonalize->isHidden())
        top = cbPublishPersonalize->y();
    else if (pnlPublishExLibris->isHidden())
        top = pnlPublishExLibris->y();
    cbPublishEpub->move(cbPublishEpub->x(), top);
}

void TForm1::ebExLibrisCaptionChange() { StoreUnlessBlank(ebExLibrisCaption, Global.ExLibrisCaption); }
void TForm1::ebExLibrisNameChange() {
    StoreUnlessBlank(ebExLibrisName, Global.ExLibrisName);
    ShowExLibrisNote();
}
void TForm1::ebExLibrisLocationChange() { StoreUnlessBlank(ebExLibrisLocation, Global.ExLibrisLocation); }
void TForm1::ebExLibrisDateChange() { StoreUnlessBlank(ebExLibrisDate, Global.ExLibrisDate); }

}  // namespace quillory
