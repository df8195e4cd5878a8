#pragma once
// The book's state (src/book): the vocabularies of a new e-book's metadata.
#include <cstddef>
#include <span>
#include <string>

namespace quillory {

// A fixed list the user chooses from: its items in the order offered, and the item chosen
// at first. The Content and Description pages fill their lists from these; the command
// line checks and lists what it is given against the same ones.
struct Vocabulary {
    std::span<const char* const> Items;
    std::size_t Start = 0;

    // The item chosen at first.
    std::string Default() const { return Items[Start]; }
    // The index of the item equal to text ignoring ASCII case; -1 when none is.
    int Find(const std::string& text) const;
};

// "Manuscript.Novel" and the other content types; Manuscript.Novel at first.
const Vocabulary& ContentTypes();
// "English - United States  [en-us]" and the other languages, each with its code in
// brackets (LanguageCode); English - United States at first.
const Vocabulary& Languages();
// kNoIdentifierScheme ("I don't have one") at first, then ISBN and the other schemes.
const Vocabulary& IdentifierSchemes();
// "Adults only" and the other subjects; none is ticked at first.
const Vocabulary& Subjects();

// The index of the language whose code equals code ignoring ASCII case; -1 when none.
int FindLanguageCode(const std::string& code);

}  // namespace quillory
