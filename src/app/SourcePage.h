#pragma once
#include "app/WizardPage.h"
#include "ui_SourcePage.h"

namespace quillory {

// The Ebook Source page: a new e-book or an existing package file, and the licence
// links. Browse imports the chosen package file into the work folder at once.
class SourcePage : public WizardPage {
public:
    SourcePage(const WizardContext& context, QWidget* parent);
    void Enter() override;

    // A new e-book is made from documents; otherwise a package file is published.
    bool NewEbook() const { return ui.rbSourceNew->isChecked(); }

private:
    void rbSourceNewClick();
    void rbSourceOPFClick();
    void ebSourceOPFChange();
    void lblSourceOPFblurbClick();
    void lblGetLicense1Click();
    void btnSourceOPFBrowseClick();
    // Next on the Source page: a new e-book, or a package that was imported and whose
    // path the edit still shows.
    bool SourceNextAllowed() const;

    ::Ui::SourcePage ui;
    // The package file last imported (its full path as the edit shows it); empty while
    // none was accepted.
    std::string ImportedPackagePath;
};

}  // namespace quillory
