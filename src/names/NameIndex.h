#pragma once
// Shared name helpers (src/names): lookup in a name list ignoring ASCII case.
#include <string>
#include <string_view>
#include <unordered_map>

#include "text/StringList.h"

namespace quillory {

// A lookup table over a name=value list (or a plain list of names) that answers what
// StringList::IndexOfName / IndexOf answer (the first line whose name is written as the
// name is, else the first whose name matches it with ASCII case ignored) in constant time, for the passes that look up every entry of a long
// list. It describes the list as it was when built; lines changed in place keep their
// index, lines added or removed afterwards are not seen.
class NameIndex {
public:
    // byName: index the part of each line before its first "=" (lines without "=" are
    // skipped), as IndexOfName does; otherwise index whole lines, as IndexOf does.
    NameIndex(const StringList& list, bool byName);

    int Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) >= 0; }
    // The value of the name's line in list (the list the index was built from): the text
    // after its first "=", empty when there is no line.
    std::string Value(const StringList& list, std::string_view name) const;

private:
    std::unordered_map<std::string, int> exact_;  // name as written -> first line
    std::unordered_map<std::string, int> first_;  // name in lower case -> first line
};

}  // namespace quillory
