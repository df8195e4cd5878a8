// The Title and Author page: title, author's names and the e-book's file name.
#include <QMetaObject>
#include <QValidator>

#include "book/Metadata.h"
#include "app/TForm1.h"
#include "platform/MessageBoxes.h"
#include "platform/QtText.h"
#include "text/TextUtils.h"
#include "widgets/EventHooks.h"

namespace quillory {

namespace {

// Removes the nine forbidden characters from text that arrives without a key press
// (pasted or dropped) and tells the owner, which shows the message once the edit is done.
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

void TForm1::ConnectAuthorPage() {
    for (QLineEdit* edit : {ebTitle, ebAuthorFirstName, ebAuthorLastName, ebFN}) {
        ConnectKeyPress(edit, [this](const QString& typed) { return ebTitleKeyPress(typed); });
        edit->setValidator(new ForbiddenCharacterFilter(edit, [this] { ForbiddenCharactersPasted(); }));
    }
    for (QLineEdit* edit : {ebTitle, ebAuthorFirstName, ebAuthorLastName})
        connect(edit, &QLineEdit::textChanged, this, &TForm1::ebTitleChange);
    connect(btnDefaultFN, &QPushButton::clicked, this, &TForm1::ebTitleChange);
    // The file name has no change handler of its own; Next is tested again after every
    // change so that an erased file name never reaches the Content page.
    connect(ebFN, &QLineEdit::textChanged, this, &TForm1::UpdateAuthorNext);
}

void TForm1::EnterAuthorPage() {
    ShowWizardSheet(tsAuthor, "Title and Author", sbiAuthorContentDescription);
    SetButtons(true, AuthorNextAllowed(), true);
    UpdateAuthorNext();
    ebTitle->setFocus();
}

void TForm1::CaptureAuthorPage() {
    Record.AuthorFirstName = TrimmedText(ebAuthorFirstName);
    Record.AuthorLastName = TrimmedText(ebAuthorLastName);
    Record.Title = TrimmedText(ebTitle);
    Record.BaseName = TrimmedText(ebFN);
    Record.LitFileName = Record.BaseName + ".lit";
    Record.PackageFileName = Record.BaseName + ".opf";
}

bool TForm1::AuthorNextAllowed() const {
    return !TrimmedText(ebAuthorFirstName).empty() && !TrimmedText(ebAuthorLastName).empty() &&
           !TrimmedText(ebTitle).empty() && IsUsableBaseName(TrimmedText(ebFN)) &&
           CheckBookNameLength(TrimmedText(ebFN), Global.DocumentsFolder).Accepted;
}

void TForm1::UpdateAuthorNext() {
    btnNext->setEnabled(AuthorNextAllowed());
    // A name the disk cannot take would fail only at the end of the publication: the
    // page says so (once, under the name) while Next waits.
    const Verdict length = CheckBookNameLength(TrimmedText(ebFN), Global.DocumentsFolder);
    lblFNTooLong->setVisible(!length.Accepted);
    if (!length.Accepted) lblFNTooLong->setText(ToQString(length.Reason));
}

void TForm1::ebTitleChange() {
    UpdateAuthorNext();
    ebFN->setText(ToQString(DefaultBaseName(TrimmedText(ebAuthorFirstName), TrimmedText(ebAuthorLastName),
                                            TrimmedText(ebTitle))));
}

bool TForm1::ebTitleKeyPress(const QString& typed) {
    const bool refused = typed.size() == 1 && typed[0].unicode() < 0x80 &&
                         IsForbiddenNameCharacter(static_cast<char>(typed[0].unicode()));
    if (refused) ShowMessage(MessageKind::Information, kForbiddenCharactersMessage);
    UpdateAuthorNext();
    return refused;
}

void TForm1::ForbiddenCharactersPasted() {
    // Shown after the edit has taken the cleaned text; one message per paste.
    if (pasteMessagePending_) return;
    pasteMessagePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pasteMessagePending_ = false;
            ShowMessage(MessageKind::Information, kForbiddenCharactersMessage);
        },
        Qt::QueuedConnection);
}

}  // namespace quillory
