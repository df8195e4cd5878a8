#include "markup/TagScan.h"

#include <algorithm>
#include <unordered_set>

#include "platform/FileSystem.h"
#include "platform/TextFiles.h"
#include "text/StringList.h"

namespace quillory {

std::size_t FindLowerCaseNeedle(std::string_view text, std::string_view needle, std::size_t from) {
    const char first = needle[0];
    const char other = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 32) : first;
    while (from + needle.size() <= text.size()) {
        std::size_t at = text.find(first, from);
        if (other != first) at = std::min(at, text.find(other, from));
        if (at == std::string_view::npos || at + needle.size() > text.size()) return std::string_view::npos;
        std::size_t k = 1;
        while (k < needle.size() && FoldAscii(static_cast<unsigned char>(text[at + k])) == needle[k]) ++k;
        if (k == needle.size()) return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

std::string ListNamedAnchors(const std::string& path) {
    if (!FileExists(path)) return {};
    const std::string text = ReadDocumentText(path);
    const std::string page = ExtractFileName(path);
    StringList result;
    std::unordered_set<std::string> seen;
    NextFinder open(text, "<a"), close(text, ">");
    QuotedAttribute attr(text, "name=\"");
    std::string name;
    int at = open.At(1);
    while (at > 0) {
        const int gt = close.At(at + 2);
        if (gt == 0) break;
        if (attr.Find(at + 2, gt, name) && name.find_first_of("=\r\n") == std::string::npos) {
            std::string entry = page + "#" + name;
            if (seen.insert(LowerCase(entry)).second) result.Add(std::move(entry));
        }
        at = open.At(gt + 1);
    }
    return result.Text();
}

}  // namespace quillory
