#pragma once
#include <string>

namespace quillory {

// The wizard's modal message boxes: a kind (its icon and caption), a fixed text and the
// buttons. Texts are 8-bit; "\r\n" breaks a line.
enum class MessageKind { Warning, Error, Information, Confirmation };
// The wizard's Yes/No questions all ask before work is thrown away, so No is their
// default button and their Escape answer: Enter or Escape alone never loses work.
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual MessageAnswer Show(MessageKind kind, const std::string& text, MessageButtons buttons) = 0;
};

// The boxes in use: Qt's message boxes unless a test installed others that answer.
// Passing nullptr restores Qt's.
MessageBoxes& CurrentMessageBoxes();
void SetMessageBoxes(MessageBoxes* boxes);

// Shows a box through the boxes in use and answers the button chosen.
MessageAnswer ShowMessage(MessageKind kind, const std::string& text,
                          MessageButtons buttons = MessageButtons::Ok);

}  // namespace quillory
