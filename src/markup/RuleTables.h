#pragma once
// The markup vocabulary, shared by the conversion, the package file and the generated
// pages: the tag and entity tables and the reference and escaping helpers built on them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "text/StringList.h"

namespace quillory {

// Hashes std::string keys and std::string_view probes alike, so that a map keyed by
// std::string (with std::equal_to<>) is searched without making a string. The keys are
// tag, attribute and entity names, a few letters long, looked up for every tag of a
// page: a byte-at-a-time hash (FNV-1a) costs less for them than the library's.
struct StringViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
        std::uint64_t h = 14695981039346656037ull;
        for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

// The six rule tables of the HTML pass, built once from their constant texts and kept,
// immutable, for the life of the program. Lines are searched in table order; names are
// compared ignoring ASCII case. The lists are here for inspection; the lookups below
// answer from indexes built from the same lists and give the same answers.
struct ConversionRules {
    StringList allowedAttributes;  // tag=attr|attr|...
    StringList verbatimTags;       // tags passed on exactly as written
    StringList tagReplacements;    // tag=replacement
    StringList droppedTags;        // tags removed with nothing left behind
    StringList emptyElements;      // tags closed with " /"
    StringList entityTable;        // name=number
};

const ConversionRules& Rules();

// Membership in the verbatim, dropped and empty-element lists (ignoring ASCII case).
bool IsVerbatimTag(std::string_view name);
bool IsDroppedTag(std::string_view name);
bool IsEmptyElement(std::string_view name);
// The replacement of a tag, or nullptr when the table has no row for it.
const std::string* TagReplacement(std::string_view name);
// The "|"-separated attribute names a tag may keep; empty when it keeps none.
std::string_view AllowedAttributeNames(std::string_view tagName);
// The character number of a named entity: the row with exactly that name, else the first
// row in table order whose name equals it ignoring case; empty when there is none.
std::string_view EntityNumber(std::string_view name);

// Classifies what stands between "&" and ";". After dropping one leading "#", a decimal
// number or "x" with hex digits is numeric, letters and digits starting with a letter a
// name; anything else (the empty text included) is no reference.
enum class ReferenceKind { None, Numeric, Named };
ReferenceKind ClassifyReference(std::string_view candidate, std::string_view& name);

// The length of the character reference that starts with the "&" at offset amp of text
// ("&#233;", "&#x41;", or "&name;" with a name the entity table knows), or 0 when that
// "&" begins none.
std::size_t ReferenceLengthAt(std::string_view text, std::size_t amp);
// text with every "&" that begins no character reference written as "&amp;".
std::string EscapeLooseAmpersands(std::string_view text);

// Is name an element the rule tables know (any table but the entities, ignoring ASCII
// case)? "b", "br", "a", "tbody", "html" are; "year", "https:" are not.
bool IsKnownElement(std::string_view name);
// The length of the start or end tag of a known element that begins with the "<" at
// offset lt ("<b>", "</b>", "<br>", "<br />", "<a href=\"x\">"): the name follows "<" or
// "</" directly; a start tag's attributes are name, name=value, name="value" or
// name='value' after blanks; the tag ends with ">" (or "/>") on the same line. 0 when
// that "<" begins no such tag.
std::size_t KnownTagLengthAt(std::string_view text, std::size_t lt);
// Typed text made safe for a page while the tags the author meant stay: every "<" that
// begins no known tag becomes "&lt;", every ">" that closes none "&gt;", and every "&"
// that begins no character reference "&amp;" (inside the tags too).
std::string EscapeLooseMarkup(std::string_view text);
// A text for a page's <title>, which holds no markup: as EscapeLooseAmpersands, and
// every "<" and ">" written "&lt;" / "&gt;".
std::string EscapeTitleText(std::string_view text);

}  // namespace quillory
