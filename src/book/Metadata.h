#pragma once
// The book's state (src/book): the metadata lists.
#include <cstddef>
#include <string>

#include "book/Verdict.h"

namespace quillory {

// Rules of the metadata pages that need no window.

// The language code of a language list text: the part between the first "[" and the
// first "]"; everything before the "]" when there is no "["; empty when there is no
// "]" or nothing lies between them. "French - Canada  [fr-ca]" gives "fr-ca".
std::string LanguageCode(const std::string& text);

// The nine characters the e-book's file name may not hold, so that its files and folder
// can be copied to any disk: \ / : * ? " < > |
// A title and the author's names take every character.
bool IsForbiddenNameCharacter(char c);
// The text without them.
std::string RemoveForbiddenCharacters(const std::string& text);
// The note shown when one of them is typed or pasted into the file name.
inline constexpr const char* kForbiddenCharactersMessage =
    "The following characters are not allowed:\r\n\\ / : * ? \" < > |";

// A title, a name or a file name as typed, made fit for the book's folder name and the
// terminal: a tab or line break becomes a blank, any other control character the
// replacement character (text/TextUtils.h ReplaceControlCharacters), and blanks at
// either end go.
std::string CleanTypedName(const std::string& text);

// Can this trimmed text name the e-book's files and folder: not empty, not hidden (no
// "." in front, platform/FileSystem.h IsHiddenName), none of the nine characters.
bool IsUsableBaseName(const std::string& trimmedName);

// The e-book's file name until the user types one: "FIRST LAST - TITLE" of the trimmed
// texts, each of the nine characters replaced by a blank ("Dune: Messiah" gives
// "Dune  Messiah").
std::string DefaultBaseName(const std::string& firstName, const std::string& lastName, const std::string& title);

// A file name (what says which, e.g. "The file name") holding one of the nine characters
// is refused with kForbiddenCharactersMessage.
Verdict CheckNameCharacters(const std::string& what, const std::string& value);

// The longest name the book needs on disk: the book folder "<file name>", and in it (and
// in the work folder) "<file name>.opf" and "<file name>.lit". Needed is the bytes it
// takes on disk, Allowed what the file system of the documents folder takes.
struct NameLength {
    std::size_t Needed = 0;
    std::size_t Allowed = 0;
    bool Fits() const { return Needed <= Allowed; }
};
NameLength BookNameLength(const std::string& trimmedName, const std::string& documentsFolder);
// Refused, with the message the Title and Author page shows under the name, when the
// name does not fit.
Verdict CheckBookNameLength(const std::string& trimmedName, const std::string& documentsFolder);

// The identifier of a new e-book: the scheme as chosen and the trimmed value, or, when the
// scheme is kNoIdentifierScheme, kGeneratedIdentifierScheme and 24 new random digits (new
// at every call).
inline constexpr const char* kNoIdentifierScheme = "I don't have one";
inline constexpr const char* kGeneratedIdentifierScheme = "Quillory";
struct BookIdentifier {
    std::string Scheme;
    std::string Value;
};
BookIdentifier ChooseIdentifier(const std::string& scheme, const std::string& value);

// The description and the coverage go together: accepted when both hold more than
// blanks, or neither does (a book may go without both).
Verdict CheckDescription(const std::string& description, const std::string& coverage);

}  // namespace quillory
