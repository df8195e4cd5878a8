#pragma once
// Names of files relative to the top of a folder tree (src/text).
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The name, from the top of the tree, of the file that target names from the file from
// (both named from the top, "/" between folders): "./" and "dir/.." steps are taken.
// Empty when target climbs above the top or holds an empty step ("a//b", "/x").
inline std::string NameFromFile(std::string_view from, std::string_view target) {
    const std::size_t slash = from.rfind('/');
    std::string path(slash == std::string_view::npos ? std::string_view() : from.substr(0, slash + 1));
    path += target;
    std::vector<std::string_view> parts;
    const std::string_view whole = path;
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string_view::npos) end = whole.size();
        const std::string_view part = whole.substr(start, end - start);
        start = end + 1;
        if (part == ".") continue;
        if (part.empty()) return {};
        if (part == "..") {
            if (parts.empty()) return {};
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string name;
    for (const std::string_view part : parts) {
        if (!name.empty()) name += '/';
        name += part;
    }
    return name;
}

}  // namespace quillory
