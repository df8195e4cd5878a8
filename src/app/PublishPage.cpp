// The Ready To Publish page: the switch that personalises a new e-book with an Ex Libris
// page, and the page's four texts. The texts are settings: each edit stores its trimmed
// text at once, and a blank edit keeps the last text it had. Under them the switch for
// an EPUB copy beside the .lit book, a setting too, offered for every e-book.
#include "app/WizardWindow.h"
#include "frontmatter/ExLibrisPage.h"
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

void WizardWindow::ConnectPublishPage() {
    connect(cbPublishPersonalize, &QCheckBox::toggled, this, &WizardWindow::cbPublishPersonalizeClick);
    connect(cbPublishEpub, &QCheckBox::toggled, this, &WizardWindow::cbPublishEpubClick);
    connect(ebExLibrisCaption, &QLineEdit::textChanged, this, &WizardWindow::ebExLibrisCaptionChange);
    connect(ebExLibrisName, &QLineEdit::textChanged, this, &WizardWindow::ebExLibrisNameChange);
    connect(ebExLibrisLocation, &QLineEdit::textChanged, this, &WizardWindow::ebExLibrisLocationChange);
    connect(ebExLibrisDate, &QLineEdit::textChanged, this, &WizardWindow::ebExLibrisDateChange);
}

void WizardWindow::EnterPublishPage() {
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

void WizardWindow::cbPublishPersonalizeClick() {
    Global.PersonalizeEbook = cbPublishPersonalize->isChecked();
    pnlPublishExLibris->setVisible(Global.PersonalizeEbook);
    PlacePublishEpubBox();
    ShowExLibrisNote();
}

// Beside the switch: a personalised new e-book whose name is still the placeholder gets
// no Ex Libris page.
void WizardWindow::ShowExLibrisNote() {
    lblPublishNoExLibris->setText(QString::fromLatin1(kExLibrisNameMissingNote));
    lblPublishNoExLibris->setVisible(!cbPublishPersonalize->isHidden() && Global.PersonalizeEbook &&
                                     !AddsExLibrisPage(Global));
}

void WizardWindow::cbPublishEpubClick() { Global.SaveEpubCopy = cbPublishEpub->isChecked(); }

// The EPUB switch follows the controls above it that are shown: under the Ex Libris
// panel, in the panel's place while the panel is hidden, and in the personalising
// switch's place for an imported package, which is never personalised.
void WizardWindow::PlacePublishEpubBox() {
    int top = pnlPublishExLibris->y() + pnlPublishExLibris->height() + kGapBelowExLibrisPanel;
    if (cbPublishPersonalize->isHidden())
        top = cbPublishPersonalize->y();
    else if (pnlPublishExLibris->isHidden())
        top = pnlPublishExLibris->y();
    cbPublishEpub->move(cbPublishEpub->x(), top);
}

void WizardWindow::ebExLibrisCaptionChange() { StoreUnlessBlank(ebExLibrisCaption, Global.ExLibrisCaption); }
void WizardWindow::ebExLibrisNameChange() {
    StoreUnlessBlank(ebExLibrisName, Global.ExLibrisName);
    ShowExLibrisNote();
}
void WizardWindow::ebExLibrisLocationChange() { StoreUnlessBlank(ebExLibrisLocation, Global.ExLibrisLocation); }
void WizardWindow::ebExLibrisDateChange() { StoreUnlessBlank(ebExLibrisDate, Global.ExLibrisDate); }

}  // namespace quillory
