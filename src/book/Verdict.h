#pragma once
// The book's state (src/book): the one shape of a rule's verdict.
#include <string>

namespace quillory {

// What a rule answers about what the user typed or chose: accepted, or not and why (a
// message for the user, in the wizard's words, with CR LF line ends). The window shows
// the reason in a message box or keeps Next disabled; the command line prints it and
// ends with status 2.
struct Verdict {
    bool Accepted = true;
    std::string Reason;

    static Verdict Accept() { return {}; }
    static Verdict Refuse(std::string reason) { return {false, std::move(reason)}; }
};

}  // namespace quillory
