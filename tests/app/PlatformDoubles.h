#pragma once
// Test doubles for the platform interfaces the windows use: message boxes that answer
// what the test says and remember what they showed, and a shell that records what it
// was asked to open and answers whether the desktop could. Install them with Install() for the life of a test.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/MessageBoxes.h"
#include "platform/Shell.h"

namespace quillory::testing {

struct ShownMessage {
    MessageKind kind;
    std::string text;
    MessageButtons buttons;
};

class ScriptedMessageBoxes : public MessageBoxes {
public:
    ScriptedMessageBoxes() { SetMessageBoxes(this); }
    ~ScriptedMessageBoxes() override { SetMessageBoxes(nullptr); }

    // Answers for the next Yes/No questions, in order; after them every question is
    // answered with defaultAnswer.
    void Answer(MessageAnswer answer) { answers_.push_back(answer); }
    MessageAnswer defaultAnswer = MessageAnswer::Yes;

    MessageAnswer Show(MessageKind kind, const std::string& text, MessageButtons buttons) override {
        shown.push_back({kind, text, buttons});
        if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
        if (answers_.empty()) return defaultAnswer;
        const MessageAnswer a = answers_.front();
        answers_.pop_front();
        return a;
    }

    std::vector<ShownMessage> shown;

private:
    std::deque<MessageAnswer> answers_;
};

class RecordingShell : public Shell {
public:
    RecordingShell() { SetShell(this); }
    ~RecordingShell() override { SetShell(nullptr); }

    bool OpenAddress(const std::string& address) override { return record("address", address); }
    bool OpenDocument(const std::string& path) override { return record("document", path); }
    bool OpenFolder(const std::string& folder) override { return record("folder", folder); }

    std::vector<std::pair<std::string, std::string>> opened;  // kind, what (asked, opened or not)
    bool opens = true;  // false: the desktop has nothing that opens what it is asked

private:
    bool record(const char* kind, const std::string& what) {
        opened.emplace_back(kind, what);
        return opens;
    }
};

}  // namespace quillory::testing
