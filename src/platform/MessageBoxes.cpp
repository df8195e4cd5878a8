/*
 * Shows the wizard's message boxes through Qt unless another MessageBoxes is installed.
 * ShowMessage goes through CurrentMessageBoxes, which falls back to the built-in Qt implementation
 * while no other is set. The Qt implementation runs each box modally and maps the button clicked
 * back to a MessageAnswer.
 */
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/QtText.h"

namespace quillory {

namespace {

class QtMessageBoxes : public MessageBoxes {
public:
    MessageAnswer Show(MessageKind kind, const std::string& text, MessageButtons buttons) override {
        // Parented to the active window, or to none when no window is active.
        QMessageBox box(QApplication::activeWindow());
        switch (kind) {
            case MessageKind::Warning:
                box.setIcon(QMessageBox::Warning);
                box.setWindowTitle("Warning");
                break;
            case MessageKind::Error:
                box.setIcon(QMessageBox::Critical);
                box.setWindowTitle("Error");
                break;
            case MessageKind::Information:
                box.setIcon(QMessageBox::Information);
                box.setWindowTitle("Information");
                break;
            case MessageKind::Confirmation:
                box.setIcon(QMessageBox::Question);
                box.setWindowTitle("Confirm");
                break;
        }
        const QString shown = ToDisplayText(text);
        // Plain text, so a "<" in a file name or message is shown as written instead of being read
        // as markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(shown);
        if (buttons == MessageButtons::YesNo) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            // No is both the default and the Escape button, so Enter, Escape or closing the box
            // all answer No; only a click on Yes returns Yes.
            box.setDefaultButton(QMessageBox::No);
            box.setEscapeButton(QMessageBox::No);
            return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
        }
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return MessageAnswer::Ok;
    }
};

QtMessageBoxes qtBoxes;
// Null means the Qt boxes, and SetMessageBoxes(nullptr) returns to them.
MessageBoxes* current = nullptr;

}  // namespace

MessageBoxes& CurrentMessageBoxes() { return current ? *current : qtBoxes; }
void SetMessageBoxes(MessageBoxes* boxes) { current = boxes; }

MessageAnswer ShowMessage(MessageKind kind, const std::string& text, MessageButtons buttons) {
    return CurrentMessageBoxes().Show(kind, text, buttons);
}

}  // namespace quillory
