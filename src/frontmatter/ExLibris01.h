#pragma once
#include <string>

#include "book/Globals.h"

namespace quillory {

// The Ex Libris page "Ex Libris.xhtml": a bookplate with the picture "Ex Libris
// Image.jpg" (when that file is in the work folder), the caption, name, location and
// date of the personalisation, and a footer naming the wizard.

// The page's text (8-bit, every line ended by CR LF). The four texts are inserted as
// typed (markup stays markup) except that a "&" that begins no reference becomes
// "&amp;".
std::string ExLibrisPageText(const Globals& globals);

// Writes ExLibrisPageText to WorkFolder + "Ex Libris.xhtml" (UTF-8 with its mark),
// replacing an earlier file.
void WriteExLibrisPage(const Globals& globals);

}  // namespace quillory
