#pragma once
// The book's state (src/book): the metadata lists.
#include <string>

namespace quillory {

// Rules of the metadata pages that need no window.

// The language code of a language list text: the part between the first "[" and the
// first "]"; everything before the "]" when there is no "["; empty when there is no
// "]" or nothing lies between them. "French - Canada  [fr-ca]" gives "fr-ca".
std::string LanguageCode(const std::string& text);

// The nine characters a title, a name or a file name may not hold:
// \ / : * ? " < > |
bool IsForbiddenNameCharacter(char c);
// The text without them.
std::string RemoveForbiddenCharacters(const std::string& text);
// The message shown when one of them is typed or pasted.
inline constexpr const char* kForbiddenCharactersMessage =
    "The following chacters are not allowed:\r\n\\ / : * ? \" < > |";

// A title, a name or a file name as typed, made fit for the book's folder name and the
// terminal: a tab or line break becomes a blank, any other control character the
// replacement character (text/TextUtils.h ReplaceControlCharacters), and blanks at
// either end go.
std::string CleanTypedName(const std::string& text);

// Can this trimmed text name the e-book's files and folder: not empty, not hidden (no
// "." in front, platform/FileSystem.h IsHiddenName), none of the nine characters.
bool IsUsableBaseName(const std::string& trimmedName);

}  // namespace quillory
