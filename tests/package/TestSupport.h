#pragma once
#include <string>

#include "text/StringList.h"

namespace quillory::test {

// The lines of a text (CR LF, CR or LF breaks) as a list.
inline StringList Lines(const std::string& text) {
    StringList l;
    l.SetText(text);
    return l;
}

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace quillory::test
