#pragma once
#include "app/WizardPage.h"
#include "ui_IntroPage.h"

namespace quillory {

// The Intro page: the welcome, and the link to the reading application when it is
// missing.
class IntroPage : public WizardPage {
public:
    IntroPage(const WizardContext& context, QWidget* parent);
    void Enter() override;

    // No reading application was found: the page says so (the publication run asks).
    bool ReaderInstalled() const { return ui.lblReaderNotInstalled->isHidden(); }
    // The welcome picture (the Images page's built-in Ex Libris preview).
    QPixmap WelcomePicture() const { return ui.ImageWelcome->pixmap(); }

private:
    void lblDownloadReaderURLClick();

    ::Ui::IntroPage ui;
};

}  // namespace quillory
