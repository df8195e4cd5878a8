/*
 * Checks and cleans what the metadata pages take: the language code in brackets, characters a file
 * name may not hold, the book's base name and its length on disk, the identifier, and the pairing
 * of description and coverage. The checks return a Verdict that accepts, or refuses with a message
 * for the user.
 */
#include "book/Metadata.h"

#include <algorithm>

#include "book/Globals.h"
#include "platform/FileSystem.h"
#include "text/TextUtils.h"

namespace quillory {

std::string LanguageCode(const std::string& text) {
    const std::size_t open = text.find('[');
    const std::size_t close = text.find(']');
    // Positions as counted from 1, 0 when absent.
    const long o = open == std::string::npos ? 0 : static_cast<long>(open) + 1;
    const long c = close == std::string::npos ? 0 : static_cast<long>(close) + 1;
    // With "English [en]", o is 9 and c is 12, so length 2 gives "en"; a missing ']', a ']' before
    // the '[', or empty brackets make length 0 or less.
    const long length = c - o - 1;
    if (length <= 0) return std::string();
    return text.substr(static_cast<std::size_t>(o), static_cast<std::size_t>(length));
}

bool IsForbiddenNameCharacter(char c) {
    switch (c) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            return true;
        default:
            return false;
    }
}

std::string RemoveForbiddenCharacters(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!IsForbiddenNameCharacter(c)) out += c;
    return out;
}

// Tabs and line breaks become spaces, so a name pasted over several lines stays joined by blanks.
std::string CleanTypedName(const std::string& text) {
    std::string blanks = text;
    for (char& c : blanks)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return Trim(ReplaceControlCharacters(blanks));
}

bool IsUsableBaseName(const std::string& trimmedName) {
    if (trimmedName.empty()) return false;
    // The book folder's listing would pass over the book's hidden files ("." and ".."
    // are hidden too).
    if (IsHiddenName(trimmedName)) return false;
    return std::none_of(trimmedName.begin(), trimmedName.end(), IsForbiddenNameCharacter);
}

std::string DefaultBaseName(const std::string& firstName, const std::string& lastName, const std::string& title) {
    // Forbidden characters become spaces rather than vanish: title "X: Y" gives "X  Y", and each
    // part is trimmed at its ends.
    const auto portable = [](std::string text) {
        for (char& c : text)
            if (IsForbiddenNameCharacter(c)) c = ' ';
        return Trim(text);
    };
    return portable(firstName) + " " + portable(lastName) + " - " + portable(title);
}

Verdict CheckNameCharacters(const std::string& what, const std::string& value) {
    if (std::none_of(value.begin(), value.end(), IsForbiddenNameCharacter)) return Verdict::Accept();
    return Verdict::Refuse(what + " \"" + value + "\": " + kForbiddenCharactersMessage);
}

NameLength BookNameLength(const std::string& trimmedName, const std::string& documentsFolder) {
    // Needed is the longest native name component of the base name with ".opf"; Allowed is the
    // documents folder's limit.
    return {LongestNativeComponent(trimmedName + ".opf"), MaxNameLength(documentsFolder)};
}

Verdict CheckBookNameLength(const std::string& trimmedName, const std::string& documentsFolder) {
    const NameLength length = BookNameLength(trimmedName, documentsFolder);
    if (length.Fits()) return Verdict::Accept();
    return Verdict::Refuse("This file name is too long for the disk: the ebook's files would need names of " +
                           std::to_string(length.Needed) + " bytes, and the disk takes at most " +
                           std::to_string(length.Allowed) + ". Please shorten the file name.");
}

BookIdentifier ChooseIdentifier(const std::string& scheme, const std::string& value) {
    // Without a scheme the typed value is ignored and a fresh random identifier is made.
    if (scheme == kNoIdentifierScheme) return {kGeneratedIdentifierScheme, MakeRandomIdentifier()};
    return {scheme, Trim(value)};
}

Verdict CheckDescription(const std::string& description, const std::string& coverage) {
    // Accepted when both are empty or both are filled after trimming; one without the other
    // refuses.
    if (Trim(description).empty() == Trim(coverage).empty()) return Verdict::Accept();
    return Verdict::Refuse(
        "The description and the coverage go together: please give both, what the ebook is about and what "
        "time and/or place it addresses, or leave both empty.");
}

}  // namespace quillory
