// The Title and Author page: title, author's names and the e-book's file name.
#include <QMetaObject>
#include <QValidator>

#include "book/Metadata.h"
#include "app/WizardWindow.h"
#include "platform/MessageBoxes.h"
#include "platform/QtText.h"
#include "text/TextUtils.h"
#include "widgets/EventHooks.h"

namespace quillory {

namespace {

// Removes the nine characters a file name may not hold from text that arrives without a
// key press (pasted or dropped) and tells the owner, which shows its note.
class ForbiddenCharacterFilter : public QValidator {
public:
    ForbiddenCharacterFilter(QObject* parent, std::function<void()> removed)
        : QValidator(parent), removed_(std::move(removed)) {}

    State validate(QString& input, int& pos) const override {
        QString kept;
        kept.reserve(input.size());
        int newPos = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input[i];
            if (c.unicode() < 0x80 && IsForbiddenNameCharacter(static_cast<char>(c.unicode()))) {
                if (i < pos) --newPos;
                continue;
            }
            kept += c;
        }
        if (kept.size() != input.size()) {
            input = kept;
            pos = newPos;
            removed_();
        }
        return Acceptable;
    }

private:
    std::function<void()> removed_;
};

std::string TrimmedText(const QLineEdit* edit) { return Trim(FromQString(edit->text())); }

}  // namespace

void WizardWindow::ConnectAuthorPage() {
    // Only the file name avoids the nine characters; a refused one leaves a note under the
    // field, never a message box in the middle of typing.
    ConnectKeyPress(ebFN, [this](const QString& typed) { return ebFNKeyPress(typed); });
    ebFN->setValidator(new ForbiddenCharacterFilter(ebFN, [this] { ForbiddenCharactersPasted(); }));
    for (QLineEdit* edit : {ebTitle, ebAuthorFirstName, ebAuthorLastName})
        connect(edit, &QLineEdit::textChanged, this, &WizardWindow::ebTitleChange);
    connect(btnDefaultFN, &QPushButton::clicked, this, &WizardWindow::ebTitleChange);
    // The file name has no change handler of its own; Next is tested again after every
    // change so that an erased file name never reaches the Content page.
    connect(ebFN, &QLineEdit::textChanged, this, &WizardWindow::UpdateAuthorNext);
}

void WizardWindow::EnterAuthorPage() {
    ShowWizardSheet(tsAuthor, "Title and Author", sbiAuthorContentDescription);
    SetButtons(true, AuthorNextAllowed(), true);
    fnCharacterRefused_ = false;
    UpdateAuthorNext();
    ebTitle->setFocus();
}

void WizardWindow::CaptureAuthorPage() {
    Record.AuthorFirstName = TrimmedText(ebAuthorFirstName);
    Record.AuthorLastName = TrimmedText(ebAuthorLastName);
    Record.Title = TrimmedText(ebTitle);
    Record.BaseName = TrimmedText(ebFN);
    Record.LitFileName = Record.BaseName + ".lit";
    Record.PackageFileName = Record.BaseName + ".opf";
}

bool WizardWindow::AuthorNextAllowed() const {
    return !TrimmedText(ebAuthorFirstName).empty() && !TrimmedText(ebAuthorLastName).empty() &&
           !TrimmedText(ebTitle).empty() && IsUsableBaseName(TrimmedText(ebFN)) &&
           CheckBookNameLength(TrimmedText(ebFN), Global.DocumentsFolder).Accepted;
}

void WizardWindow::UpdateAuthorNext() {
    btnNext->setEnabled(AuthorNextAllowed());
    // A name the disk cannot take would fail only at the end of the publication: the
    // page says so (once, under the name) while Next waits.
    // A refused character is noted there too, until the name is made afresh from the title
    // and the names.
    const Verdict length = CheckBookNameLength(TrimmedText(ebFN), Global.DocumentsFolder);
    const bool note = !length.Accepted || fnCharacterRefused_;
    lblFNTooLong->setVisible(note);
    if (note) lblFNTooLong->setText(ToDisplayText(!length.Accepted ? length.Reason : kForbiddenCharactersMessage));
}

void WizardWindow::ebTitleChange() {
    fnCharacterRefused_ = false;
    UpdateAuthorNext();
    ebFN->setText(ToQString(DefaultBaseName(TrimmedText(ebAuthorFirstName), TrimmedText(ebAuthorLastName),
                                            TrimmedText(ebTitle))));
}

bool WizardWindow::ebFNKeyPress(const QString& typed) {
    const bool refused = typed.size() == 1 && typed[0].unicode() < 0x80 &&
                         IsForbiddenNameCharacter(static_cast<char>(typed[0].unicode()));
    if (refused) fnCharacterRefused_ = true;
    UpdateAuthorNext();
    return refused;
}

void WizardWindow::ForbiddenCharactersPasted() {
    fnCharacterRefused_ = true;
    UpdateAuthorNext();
}

}  // namespace quillory
