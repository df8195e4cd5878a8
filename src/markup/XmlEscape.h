#pragma once
// Shared markup helpers (src/markup): escaping for XML content and attributes.
#include <string>

namespace quillory {

// Escaping for the package file the wizard writes. A character or entity reference
// already in the text ("&#8217;", "&amp;") is kept as it stands; what counts as one is
// what the document conversion counts (markup/RuleTables.h, ReferenceLengthAt). The
// generated pages use the conversion's EscapeLooseAmpersands, as the converted pages'
// titles do.

// Element content: a "&" that begins no reference becomes "&amp;", "<" becomes "&lt;"
// and ">" becomes "&gt;". A reference to a character XML forbids ("&#0;", "&#xD800;",
// "&#99999999;") and a control byte XML forbids become "&#65533;".
std::string EscapeXmlContent(const std::string& text);

// Attribute value in double quotes: as EscapeXmlContent, and a double quote becomes
// "&quot;".
std::string EscapeXmlAttribute(const std::string& text);

// Decodes the five predefined entities and numeric references up to 255 ("&#233;",
// "&#xE9;") into their 8-bit characters. Higher references stay as they are (that is how
// 8-bit text holds them); other names and malformed references stay too.
std::string DecodeXmlText(const std::string& text);

}  // namespace quillory
