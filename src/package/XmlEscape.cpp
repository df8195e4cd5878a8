/*
 * Recognises character and entity references by their shape alone. That one test serves both
 * directions: escaping keeps an "&" that already starts a reference, and decoding turns only
 * numeric references up to 255 and the five predefined names into bytes. Name characters are ASCII
 * only, so "&" followed by any other byte is never a reference.
 */
#include "package/XmlEscape.h"

#include <cstring>

namespace quillory {

namespace {

inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(unsigned char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline bool IsNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}
inline bool IsNameChar(unsigned char c) { return IsNameStart(c) || IsDigit(c) || c == '.' || c == '-'; }

// Length of the reference that begins at amp ("&" to ";" inclusive), 0 when none does.
std::size_t ReferenceLength(const std::string& s, std::size_t amp) {
    const std::size_t n = s.size();
    std::size_t i = amp + 1;
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    if (i < n && s[i] == '#') {
        ++i;
        bool hex = false;
        if (i < n && (s[i] == 'x' || s[i] == 'X')) {
            hex = true;
            ++i;
        }
        const std::size_t digits = i;
        while (i < n && (hex ? IsHexDigit(at(i)) : IsDigit(at(i)))) ++i;
        // A numeric reference needs at least one digit and a closing ";": "&#xE9;" at offset 0
        // gives 6, while "&#;", "&#x;" and "&#12" give 0. The number of digits is not limited.
        if (i == digits || i >= n || s[i] != ';') return 0;
        return i - amp + 1;
    }
    if (i >= n || !IsNameStart(at(i))) return 0;
    while (i < n && IsNameChar(at(i))) ++i;
    if (i >= n || s[i] != ';') return 0;
    return i - amp + 1;
}

std::string Escape(const std::string& text, bool markup, bool quote) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A single quote is always copied as it is, so EscapeXmlAttribute output only holds inside
        // double quotes.
        if (c == '&' && !BeginsReference(text, i))
            out += "&amp;";
        else if (markup && c == '<')
            out += "&lt;";
        else if (markup && c == '>')
            out += "&gt;";
        else if (quote && c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

}  // namespace

bool BeginsReference(const std::string& text, std::size_t amp) {
    return amp < text.size() && text[amp] == '&' && ReferenceLength(text, amp) > 0;
}

std::string EscapeLooseAmpersands(const std::string& text) { return Escape(text, false, false); }
std::string EscapeXmlContent(const std::string& text) { return Escape(text, true, false); }
std::string EscapeXmlAttribute(const std::string& text) { return Escape(text, true, true); }

std::string DecodeXmlText(const std::string& text) {
    static const struct {
        const char* name;
        char ch;
    } kPredefined[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const std::size_t len = ReferenceLength(text, i);
        bool decoded = false;
        // len > 0 together with "#" means at least "&#d;" is present, so reading text[i + 2] stays
        // inside the string.
        if (len > 0 && text[i + 1] == '#') {
            const bool hex = text[i + 2] == 'x' || text[i + 2] == 'X';
            const std::size_t first = i + (hex ? 3 : 2);
            unsigned long value = 0;
            // Digits are read only while the value is at most 255, so long digit strings cannot
            // overflow: "&#8217;" stops at 821 and stays as written, while "&#233;" becomes byte
            // 233.
            for (std::size_t k = first; k < i + len - 1 && value <= 255; ++k) {
                const unsigned char c = static_cast<unsigned char>(text[k]);
                // Only checked digits reach here, and "| 0x20" maps A-F to a-f.
                const unsigned long d = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
                value = value * (hex ? 16 : 10) + d;
            }
            // Zero is not decoded, so "&#0;" stays as text and never becomes a NUL byte.
            if (value >= 1 && value <= 255) {
                out += static_cast<char>(value);
                decoded = true;
            }
        } else if (len > 0) {
            for (const auto& p : kPredefined)
                if (std::strlen(p.name) == len && text.compare(i, len, p.name) == 0) {
                    out += p.ch;
                    decoded = true;
                    break;
                }
        }
        if (decoded) {
            i += len;
        } else {
            // An undecoded "&" is copied alone and the scan goes on at the next byte. The rest of
            // the reference is therefore copied unchanged, and "&&amp;" still decodes its second
            // half to "&".
            out += text[i++];
        }
    }
    return out;
}

}  // namespace quillory
