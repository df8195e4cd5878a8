#include "app/AuthorPage.h"

#include <QMetaObject>
#include <QValidator>

#include "book/Metadata.h"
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

AuthorPage::AuthorPage(const WizardContext& context, QWidget* parent) : WizardPage(context, parent) {
    ui.setupUi(this);
    // Only the file name avoids the nine characters; a refused one leaves a note under the
    // field, never a message box in the middle of typing.
    ConnectKeyPress(ui.ebFN, [this](const QString& typed) { return ebFNKeyPress(typed); });
    ui.ebFN->setValidator(new ForbiddenCharacterFilter(ui.ebFN, [this] { ForbiddenCharactersPasted(); }));
    for (QLineEdit* edit : {ui.ebTitle, ui.ebAuthorFirstName, ui.ebAuthorLastName})
        connect(edit, &QLineEdit::textChanged, this, &AuthorPage::ebTitleChange);
    connect(ui.btnDefaultFN, &QPushButton::clicked, this, &AuthorPage::ebTitleChange);
    // The file name has no change handler of its own; Next is tested again after every
    // change so that an erased file name never reaches the Content page.
    connect(ui.ebFN, &QLineEdit::textChanged, this, &AuthorPage::UpdateAuthorNext);
}

void AuthorPage::Enter() {
    Frame.SetButtons(true, AuthorNextAllowed(), true);
    fnCharacterRefused_ = false;
    UpdateAuthorNext();
    ui.ebTitle->setFocus();
}

void AuthorPage::Capture() {
    Record.AuthorFirstName = TrimmedText(ui.ebAuthorFirstName);
    Record.AuthorLastName = TrimmedText(ui.ebAuthorLastName);
    Record.Title = TrimmedText(ui.ebTitle);
    Record.BaseName = TrimmedText(ui.ebFN);
    Record.LitFileName = Record.BaseName + ".lit";
    Record.PackageFileName = Record.BaseName + ".opf";
}

bool AuthorPage::AuthorNextAllowed() const {
    return !TrimmedText(ui.ebAuthorFirstName).empty() && !TrimmedText(ui.ebAuthorLastName).empty() &&
           !TrimmedText(ui.ebTitle).empty() && IsUsableBaseName(TrimmedText(ui.ebFN)) &&
           CheckBookNameLength(TrimmedText(ui.ebFN), Global.DocumentsFolder).Accepted;
}

void AuthorPage::UpdateAuthorNext() {
    Frame.EnableNext(AuthorNextAllowed());
    // A name the disk cannot take would fail only at the end of the publication: the
    // page says so (once, under the name) while Next waits.
    // A refused character is noted there too, until the name is made afresh from the title
    // and the names.
    const Verdict length = CheckBookNameLength(TrimmedText(ui.ebFN), Global.DocumentsFolder);
    const bool note = !length.Accepted || fnCharacterRefused_;
    ui.lblFNTooLong->setVisible(note);
    if (note) ui.lblFNTooLong->setText(ToDisplayText(!length.Accepted ? length.Reason : kForbiddenCharactersMessage));
}

void AuthorPage::ebTitleChange() {
    fnCharacterRefused_ = false;
    UpdateAuthorNext();
    ui.ebFN->setText(ToQString(DefaultBaseName(TrimmedText(ui.ebAuthorFirstName), TrimmedText(ui.ebAuthorLastName),
                                            TrimmedText(ui.ebTitle))));
}

bool AuthorPage::ebFNKeyPress(const QString& typed) {
    const bool refused = typed.size() == 1 && typed[0].unicode() < 0x80 &&
                         IsForbiddenNameCharacter(static_cast<char>(typed[0].unicode()));
    if (refused) fnCharacterRefused_ = true;
    UpdateAuthorNext();
    return refused;
}

void AuthorPage::ForbiddenCharactersPasted() {
    fnCharacterRefused_ = true;
    UpdateAuthorNext();
}

}  // namespace quillory
