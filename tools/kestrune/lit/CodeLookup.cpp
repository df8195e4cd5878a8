/*
 * Maps tag and attribute names to their 16-bit codes through hash maps that each function builds
 * from its table on first call, with 0 meaning "no code". Page attributes try a per-tag table
 * keyed by (tag, name) before the table shared by all tags.
 */
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "CodeTables.h"

namespace quillory::kestrune::lit {

namespace {

using NameMap = std::unordered_map<std::string, std::uint16_t>;

// Entries are inserted in table order, so for a name listed twice the later entry stays: (5,
// "href") then (9, "href") leaves href at 9.
NameMap MapOf(const CodeName* table, std::size_t count) {
    NameMap map;
    for (std::size_t i = 0; i < count; ++i) map[table[i].name] = table[i].code;  // later codes win
    return map;
}

// The view is copied because the map's key type is std::string; an unknown name gives 0.
std::uint16_t Find(const NameMap& map, std::string_view name) {
    const auto it = map.find(std::string(name));
    return it == map.end() ? 0 : it->second;
}

}  // namespace

std::uint16_t PageTagCode(std::string_view name) {
    static const NameMap map = MapOf(kPageTags, kPageTagCount);
    return Find(map, name);
}

std::uint16_t PageAttributeCode(std::uint16_t tag, std::string_view name) {
    static const NameMap global = MapOf(kPageAttributes, kPageAttributeCount);
    static const std::map<std::pair<std::uint16_t, std::string>, std::uint16_t> specific = [] {
        std::map<std::pair<std::uint16_t, std::string>, std::uint16_t> m;
        for (std::size_t i = 0; i < kTagAttributeCount; ++i)
            m[{kTagAttributes[i].tag, kTagAttributes[i].name}] = kTagAttributes[i].code;
        return m;
    }();
    // Because 0 also means "not found", a per-tag entry whose code is 0 falls through to the
    // shared table just like a missing one.
    std::uint16_t code = 0;
    if (tag != 0) {
        const auto it = specific.find({tag, std::string(name)});
        if (it != specific.end()) code = it->second;
    }
    if (code == 0) code = Find(global, name);
    return code == 0x8000 ? 0 : code;
}

std::uint16_t PackageTagCode(std::string_view name) {
    static const NameMap map = MapOf(kPackageTags, kPackageTagCount);
    return Find(map, name);
}

std::uint16_t PackageAttributeCode(std::string_view name) {
    static const NameMap map = MapOf(kPackageAttributes, kPackageAttributeCount);
    return Find(map, name);
}

}  // namespace quillory::kestrune::lit
