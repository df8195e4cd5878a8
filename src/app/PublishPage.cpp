#include "app/PublishPage.h"

#include "app/SourcePage.h"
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

PublishPage::PublishPage(const WizardContext& context, const SourcePage& source, QWidget* parent)
    : WizardPage(context, parent), source_(source) {
    ui.setupUi(this);
    connect(ui.cbPublishPersonalize, &QCheckBox::toggled, this, &PublishPage::cbPublishPersonalizeClick);
    connect(ui.cbPublishEpub, &QCheckBox::toggled, this, &PublishPage::cbPublishEpubClick);
    connect(ui.ebExLibrisCaption, &QLineEdit::textChanged, this, &PublishPage::ebExLibrisCaptionChange);
    connect(ui.ebExLibrisName, &QLineEdit::textChanged, this, &PublishPage::ebExLibrisNameChange);
    connect(ui.ebExLibrisLocation, &QLineEdit::textChanged, this, &PublishPage::ebExLibrisLocationChange);
    connect(ui.ebExLibrisDate, &QLineEdit::textChanged, this, &PublishPage::ebExLibrisDateChange);
}

void PublishPage::Enter() {
    Frame.SetButtons(true, true, true);
    ui.cbPublishPersonalize->setChecked(Global.PersonalizeEbook);
    ui.pnlPublishExLibris->setVisible(Global.PersonalizeEbook);
    ui.ebExLibrisCaption->setText(ToQString(Global.ExLibrisCaption));
    ui.ebExLibrisDate->setText(ToQString(Global.ExLibrisDate));
    ui.ebExLibrisLocation->setText(ToQString(Global.ExLibrisLocation));
    ui.ebExLibrisName->setText(ToQString(Global.ExLibrisName));
    ui.cbPublishEpub->setChecked(Global.SaveEpubCopy);
    if (source_.NewEbook()) {
        ui.cbPublishPersonalize->setVisible(true);
        ui.cbPublishPersonalize->setFocus();
    } else {
        // An imported package is never personalised.
        ui.cbPublishPersonalize->setVisible(false);
        ui.pnlPublishExLibris->setVisible(false);
        ui.cbPublishEpub->setFocus();
    }
    PlacePublishEpubBox();
    ShowExLibrisNote();
}

void PublishPage::cbPublishPersonalizeClick() {
    Global.PersonalizeEbook = ui.cbPublishPersonalize->isChecked();
    ui.pnlPublishExLibris->setVisible(Global.PersonalizeEbook);
    PlacePublishEpubBox();
    ShowExLibrisNote();
}

// Beside the switch: a personalised new e-book whose name is still the placeholder gets
// no Ex Libris page.
void PublishPage::ShowExLibrisNote() {
    ui.lblPublishNoExLibris->setText(QString::fromLatin1(kExLibrisNameMissingNote));
    ui.lblPublishNoExLibris->setVisible(!ui.cbPublishPersonalize->isHidden() && Global.PersonalizeEbook &&
                                     !AddsExLibrisPage(Global));
}

void PublishPage::cbPublishEpubClick() { Global.SaveEpubCopy = ui.cbPublishEpub->isChecked(); }

// The EPUB switch follows the controls above it that are shown: under the Ex Libris
// panel, in the panel's place while the panel is hidden, and in the personalising
// switch's place for an imported package, which is never personalised.
void PublishPage::PlacePublishEpubBox() {
    int top = ui.pnlPublishExLibris->y() + ui.pnlPublishExLibris->height() + kGapBelowExLibrisPanel;
    if (ui.cbPublishPersonalize->isHidden())
        top = ui.cbPublishPersonalize->y();
    else if (ui.pnlPublishExLibris->isHidden())
        top = ui.pnlPublishExLibris->y();
    ui.cbPublishEpub->move(ui.cbPublishEpub->x(), top);
}

void PublishPage::ebExLibrisCaptionChange() { StoreUnlessBlank(ui.ebExLibrisCaption, Global.ExLibrisCaption); }
void PublishPage::ebExLibrisNameChange() {
    StoreUnlessBlank(ui.ebExLibrisName, Global.ExLibrisName);
    ShowExLibrisNote();
}
void PublishPage::ebExLibrisLocationChange() { StoreUnlessBlank(ui.ebExLibrisLocation, Global.ExLibrisLocation); }
void PublishPage::ebExLibrisDateChange() { StoreUnlessBlank(ui.ebExLibrisDate, Global.ExLibrisDate); }

}  // namespace quillory
