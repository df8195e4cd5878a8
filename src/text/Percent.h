#pragma once
// Addresses in links: "%20" and its kind decoded (src/text).
#include <cctype>
#include <string>
#include <string_view>

namespace quillory {

// The address with every "%" followed by two hex digits replaced by that byte; anything
// else, a lone "%" too, stays as it is.
inline std::string PercentDecoded(std::string_view s) {
    const auto hex = [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    };
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace quillory
