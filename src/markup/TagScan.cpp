#include "markup/TagScan.h"

#include <unordered_set>

#include "platform/FileSystem.h"
#include "platform/TextFiles.h"
#include "text/StringList.h"

namespace quillory {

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
