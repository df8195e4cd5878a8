#pragma once
#include <string>

namespace quillory {

// Turns a plain-text document (lines each ended by CR LF) into an XHTML page in place:
// line breaks become <br />, tabs and blank runs no-break spaces, and the text is wrapped
// in the page template with the title. A typed tag of an element the conversion knows
// ("<b>", "</b>", "<br>") stays markup; every other "<" and ">" becomes "&lt;" / "&gt;"
// (EscapeLooseMarkup). A text that already holds "<html>" is left as it is.
void TextToXhtml(std::string& text, const std::string& title);

}  // namespace quillory
