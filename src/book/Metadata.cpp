#include "book/Metadata.h"

#include <algorithm>

#include "platform/FileSystem.h"
#include "text/TextUtils.h"

namespace quillory {

std::string LanguageCode(const std::string& text) {
    const std::size_t open = text.find('[');
    const std::size_t close = text.find(']');
    // Positions as counted from 1, 0 when absent.
    const long o = open == std::string::npos ? 0 : static_cast<long>(open) + 1;
    const long c = close == std::string::npos ? 0 : static_cast<long>(close) + 1;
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

}  // namespace quillory
