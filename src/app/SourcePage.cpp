// The Ebook Source page: a new e-book or an existing package file, and the licence
// links. Browse imports the chosen package file into the work folder at once.
#include "book/Config.h"
#include "app/WizardWindow.h"
#include "package/PackageImport.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformError.h"
#include "platform/QtText.h"
#include "platform/Shell.h"
#include "widgets/EventHooks.h"
#include "widgets/ShellDialogs.h"

namespace quillory {

void WizardWindow::ConnectSourcePage() {
    connect(rbSourceNew, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) rbSourceNewClick();
    });
    connect(rbSourceOPF, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) rbSourceOPFClick();
    });
    connect(ebSourceOPF, &QLineEdit::textChanged, this, &WizardWindow::ebSourceOPFChange);
    connect(btnSourceOPFBrowse, &QPushButton::clicked, this, &WizardWindow::btnSourceOPFBrowseClick);
    ConnectClick(lblSourceOPFblurb, [this] { lblSourceOPFblurbClick(); });
    connect(lblGetLicense1, &THotLabel::clicked, this, &WizardWindow::lblGetLicense1Click);
    connect(lblGetLicense2, &THotLabel::clicked, this, &WizardWindow::lblGetLicense1Click);
}

void WizardWindow::EnterSourcePage() {
    ShowWizardSheet(tsSource, "Ebook Source", sbiSource);
    SetButtons(true, SourceNextAllowed(), true);
    // On the chosen source: Enter goes on, arrows choose the other.
    if (rbSourceOPF->isChecked())
        rbSourceOPF->setFocus();
    else
        rbSourceNew->setFocus();
}

bool WizardWindow::SourceNextAllowed() const {
    if (rbSourceNew->isChecked()) return true;
    // The publication must never start from a record without a package: Next waits
    // for an accepted import whose path the edit still shows.
    return rbSourceOPF->isChecked() && !ImportedPackagePath.empty() &&
           FromQString(ebSourceOPF->text()) == ImportedPackagePath;
}

void WizardWindow::rbSourceNewClick() {
    if (!rbSourceNew->isChecked()) return;
    ebSourceOPF->setEnabled(false);
    btnSourceOPFBrowse->setEnabled(false);
    btnNext->setEnabled(true);
}

void WizardWindow::rbSourceOPFClick() {
    if (rbSourceOPF->isChecked()) {
        ebSourceOPF->setEnabled(true);
        btnSourceOPFBrowse->setEnabled(true);
    }
    btnNext->setEnabled(SourceNextAllowed());
}

void WizardWindow::ebSourceOPFChange() { btnNext->setEnabled(SourceNextAllowed()); }

void WizardWindow::btnSourceOPFBrowseClick() {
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
            ebSourceOPF->setText(ToQString(ImportedPackagePath));
            // Off Browse, so that Enter goes on rather than browsing again.
            ebSourceOPF->setFocus();
        }
    } catch (const PlatformError& e) {
        ShowMessage(MessageKind::Error, e.what());
    }
    // The edit may already have shown this path: the change handler has not run then.
    ebSourceOPFChange();
}

void WizardWindow::lblSourceOPFblurbClick() {
    rbSourceOPF->setChecked(true);
    rbSourceOPF->setFocus();
}

void WizardWindow::lblGetLicense1Click() { OpenWebAddress(PublisherLicenseAddress); }

}  // namespace quillory
