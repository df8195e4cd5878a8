/*
 * Builds two hash maps over a list's names: one keyed as the name is written, one keyed in lower
 * case. Find asks the exact map first, then the lower-case one. emplace keeps the first line for a
 * repeated key.
 */
#include "names/NameIndex.h"

#include "text/TextUtils.h"

namespace quillory {

NameIndex::NameIndex(const StringList& list, bool byName) {
    exact_.reserve(list.Count());
    first_.reserve(list.Count());
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const std::string& line = list[i];
        std::size_t end = line.size();
        if (byName) {
            end = line.find('=');
            if (end == std::string::npos) continue;
        }
        exact_.emplace(line.substr(0, end), static_cast<int>(i));
        first_.emplace(LowerCase(line.substr(0, end)), static_cast<int>(i));
    }
}

int NameIndex::Find(std::string_view name) const {
    if (const auto exact = exact_.find(std::string(name)); exact != exact_.end()) return exact->second;
    const auto it = first_.find(LowerCase(std::string(name)));
    return it == first_.end() ? -1 : it->second;
}

std::string NameIndex::Value(const StringList& list, std::string_view name) const {
    const int i = Find(name);
    if (i < 0) return {};
    const std::string& line = list[static_cast<std::size_t>(i)];
    // If the line has no "=", find gives npos and npos + 1 wraps to 0, so the whole line comes
    // back.
    return line.substr(line.find('=') + 1);
}

}  // namespace quillory
