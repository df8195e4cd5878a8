#pragma once
#include <string>

namespace quillory {

// Turns a plain-text document (lines each ended by CR LF) into an XHTML page in place:
// line breaks become <br />, tabs and blank runs no-break spaces, and the text is wrapped
// in the page template with the title. A hard-wrapped text (WrapColumn) becomes
// paragraphs instead: its blocks between blank lines, each line joined to the one before
// with a blank unless it is laid out (indented, a list item, or following a line much
// shorter than the column), where the line break stays. A typed tag of an element the conversion knows
// ("<b>", "</b>", "<br>") stays markup; every other "<" and ">" becomes "&lt;" / "&gt;"
// (EscapeLooseMarkup). A text that already holds "<html>" is left as it is.
void TextToXhtml(std::string& text, const std::string& title);

// The column a hard-wrapped text is wrapped at (lines each ended by CR LF), or 0 when the
// text is not hard-wrapped: at least five lines, nine in ten within a column of 40 to 100
// characters, and three in five of the lines that run on into the next one ending within
// the last quarter of that column.
std::size_t WrapColumn(const std::string& text);

}  // namespace quillory
