/*
 * Turns 8-bit text into XML element or attribute text, and back. Escape walks the text once: a
 * numeric reference to a character XML forbids and a forbidden control byte become "&#65533;", a
 * "&" that starts no reference becomes "&amp;", "<" and ">" (and '"' for attributes) become
 * entities, and every other byte is copied. DecodeXmlText walks the other way, asking DecodeAt at
 * each "&".
 */
#include "markup/XmlEscape.h"

#include <string_view>

#include "markup/RuleTables.h"
#include "text/Encodings.h"

namespace quillory {

namespace {

std::string Escape(const std::string& text, bool quote) {
    std::string out;
    // Leaves room for one added byte per sixteen, so a few entities fit without regrowing the
    // string.
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        unsigned long cp = 0;
        std::size_t length = 0;
        // This comes before the "&amp;" branch, which keeps any reference ReferenceLengthAt
        // recognizes, so a forbidden one must be caught here first.
        if (c == '&' && NumericReferenceAt(text, i, cp, length) && !IsXmlCharacter(cp)) {
            // "&#0;", "&#xD800;", "&#99999999;": XML cannot carry the character.
            out += "&#65533;";
            // Leaves i on the reference's last character; the loop's ++i steps past it.
            i += length - 1;
        } else if (static_cast<unsigned char>(c) < 0x20 && !IsXmlCharacter(static_cast<unsigned char>(c))) {
            out += "&#65533;";  // a control byte XML forbids as well
        } else if (c == '&' && ReferenceLengthAt(text, i) == 0)
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (quote && c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// The character a reference at amp stands for when it is one of the five predefined
// entities or a numeric reference from 1 to 255; its length goes to length. 0 otherwise.
char DecodeAt(const std::string& s, std::size_t amp, std::size_t& length) {
    static constexpr std::pair<std::string_view, char> kPredefined[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    const std::string_view rest = std::string_view(s).substr(amp);
    for (const auto& [name, ch] : kPredefined)
        if (rest.substr(0, name.size()) == name) {
            length = name.size();
            return ch;
        }
    unsigned long value = 0;
    // A value of 0 is refused along with those above 255, since 0 is the no-reference answer;
    // length goes back to 0 so the caller copies the "&" as it stands.
    if (!NumericReferenceAt(s, amp, value, length) || value == 0 || value > 255) {
        length = 0;
        return 0;
    }
    return static_cast<char>(value);
}

}  // namespace

std::string EscapeXmlContent(const std::string& text) { return Escape(text, false); }
std::string EscapeXmlAttribute(const std::string& text) { return Escape(text, true); }

std::string DecodeXmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 0;
        // A length of 0 (no reference, or one above 255) copies that one byte and moves on by one.
        const char c = text[i] == '&' ? DecodeAt(text, i, length) : 0;
        if (length > 0) {
            out += c;
            i += length;
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace quillory
