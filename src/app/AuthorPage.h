#pragma once
#include "app/WizardPage.h"
#include "ui_AuthorPage.h"

namespace quillory {

// The Title and Author page: title, author's names and the e-book's file name.
class AuthorPage : public WizardPage {
public:
    AuthorPage(const WizardContext& context, QWidget* parent);
    void Enter() override;
    void Capture() override;

private:
    void ebTitleChange();
    bool ebFNKeyPress(const QString& typed);
    void UpdateAuthorNext();
    bool AuthorNextAllowed() const;
    void ForbiddenCharactersPasted();

    ::Ui::AuthorPage ui;
    bool fnCharacterRefused_ = false;  // the file name refused a character: its note shows
};

}  // namespace quillory
