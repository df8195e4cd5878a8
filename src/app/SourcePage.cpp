#include "app/SourcePage.h"

#include "book/Config.h"
#include "package/PackageImport.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformError.h"
#include "platform/QtText.h"
#include "widgets/EventHooks.h"
#include "widgets/ShellDialogs.h"

namespace quillory {

SourcePage::SourcePage(const WizardContext& context, QWidget* parent) : WizardPage(context, parent) {
    ui.setupUi(this);
    connect(ui.rbSourceNew, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) rbSourceNewClick();
    });
    connect(ui.rbSourceOPF, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) rbSourceOPFClick();
    });
    connect(ui.ebSourceOPF, &QLineEdit::textChanged, this, &SourcePage::ebSourceOPFChange);
    connect(ui.btnSourceOPFBrowse, &QPushButton::clicked, this, &SourcePage::btnSourceOPFBrowseClick);
    ConnectClick(ui.lblSourceOPFblurb, [this] { lblSourceOPFblurbClick(); });
    connect(ui.lblGetLicense1, &THotLabel::clicked, this, &SourcePage::lblGetLicense1Click);
    connect(ui.lblGetLicense2, &THotLabel::clicked, this, &SourcePage::lblGetLicense1Click);
}

void SourcePage::Enter() {
    Frame.SetButtons(true, SourceNextAllowed(), true);
    // On the chosen source: Enter goes on, arrows choose the other.
    if (ui.rbSourceOPF->isChecked())
        ui.rbSourceOPF->setFocus();
    else
        ui.rbSourceNew->setFocus();
}

bool SourcePage::SourceNextAllowed() const {
    if (ui.rbSourceNew->isChecked()) return true;
    // The publication must never start from a record without a package: Next waits
    // for an accepted import whose path the edit still shows.
    return ui.rbSourceOPF->isChecked() && !ImportedPackagePath.empty() &&
           FromQString(ui.ebSourceOPF->text()) == ImportedPackagePath;
}

void SourcePage::rbSourceNewClick() {
    if (!ui.rbSourceNew->isChecked()) return;
    ui.ebSourceOPF->setEnabled(false);
    ui.btnSourceOPFBrowse->setEnabled(false);
    Frame.EnableNext(true);
}

void SourcePage::rbSourceOPFClick() {
    if (ui.rbSourceOPF->isChecked()) {
        ui.ebSourceOPF->setEnabled(true);
        ui.btnSourceOPFBrowse->setEnabled(true);
    }
    Frame.EnableNext(SourceNextAllowed());
}

void SourcePage::ebSourceOPFChange() { Frame.EnableNext(SourceNextAllowed()); }

void SourcePage::btnSourceOPFBrowseClick() {
    // Title and default extension stay as an earlier use of the dialog left them.
    TOpenFileDialog& dialog = OpenDialogSettings;
    dialog.InitialDir = Global.SourceFolder;
    dialog.Filter = "Open Ebook Package file (*.opf)|*.opf";
    dialog.MultiSelect = 0;
    try {
        if (!ExecuteOpenDialog()) return;
        // The import changes the record as it goes: whatever it answers, only a package
        // accepted now may be published.
        ImportedPackagePath.clear();
        const ImportResult result = ChoosePackageFile(Record, Global, dialog.FileName);
        if (!result.Warning.empty()) ShowMessage(MessageKind::Warning, result.Warning);
        if (result.Accepted) {
            ImportedPackagePath = Global.SourceFolder + Record.PackageFileName;
            ui.ebSourceOPF->setText(ToQString(ImportedPackagePath));
            // Off Browse, so that Enter goes on rather than browsing again.
            ui.ebSourceOPF->setFocus();
        }
    } catch (const PlatformError& e) {
        ShowMessage(MessageKind::Error, e.what());
    }
    // The edit may already have shown this path: the change handler has not run then.
    ebSourceOPFChange();
}

void SourcePage::lblSourceOPFblurbClick() {
    ui.rbSourceOPF->setChecked(true);
    ui.rbSourceOPF->setFocus();
}

void SourcePage::lblGetLicense1Click() { OpenWebAddress(PublisherLicenseAddress); }

}  // namespace quillory
