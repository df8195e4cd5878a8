#pragma once
#include <cstddef>
#include <string>

namespace quillory {

// Escaping for the texts the wizard writes into its generated XML: the package file,
// "toc.xhtml" and "Ex Libris.xhtml". A character or entity reference already in the text
// ("&#8217;", "&amp;", "&eacute;") is kept as it stands.

// Does the "&" at zero-based offset amp begin a reference: "&#digits;", "&#xhex;" or
// "&name;"?
bool BeginsReference(const std::string& text, std::size_t amp);

// Every "&" that begins no reference becomes "&amp;"; everything else stays, so markup
// typed into a title stays markup.
std::string EscapeLooseAmpersands(const std::string& text);

// Element content: loose "&" as above, "<" becomes "&lt;" and ">" becomes "&gt;".
std::string EscapeXmlContent(const std::string& text);

// Attribute value in double quotes: as EscapeXmlContent, and a double quote becomes
// "&quot;".
std::string EscapeXmlAttribute(const std::string& text);

// Decodes the five predefined entities and numeric references up to 255 ("&#233;",
// "&#xE9;") into their 8-bit characters. Higher references stay as they are (that is how
// 8-bit text holds them); unknown names and malformed references stay too.
std::string DecodeXmlText(const std::string& text);

}  // namespace quillory
