#pragma once
#include <string>

#include "book/Globals.h"

namespace quillory {

// The Ex Libris page "Ex Libris.xhtml": a bookplate with the picture "Ex Libris
// Image.jpg" (when that file is in the work folder), the caption, name, location and
// date of the personalisation, and a footer naming the wizard. A location still holding
// its placeholder is left out.

// The picture's alternative text, for readers who cannot see it.
inline constexpr const char* kExLibrisPictureText = "Ex Libris picture";

// The texts the name and the location hold until the user types their own.
inline constexpr const char* kExLibrisNamePlaceholder = "enter your name here";
inline constexpr const char* kExLibrisLocationPlaceholder = "City, State/Province  Country";

// Does a new e-book get the Ex Libris page: personalised, and with a name of the user's
// own (with the name still its placeholder, no page is added).
bool AddsExLibrisPage(const Globals& globals);
// Said beside the personalising switch while the name keeps no page from being added.
inline constexpr const char* kExLibrisNameMissingNote = "No Ex Libris page: the name is still a placeholder.";

// The page's text (8-bit, every line ended by CR LF). The four texts are inserted as
// typed (markup stays markup) except that a "&" that begins no reference becomes
// "&amp;".
std::string ExLibrisPageText(const Globals& globals);

// Writes ExLibrisPageText to WorkFolder + "Ex Libris.xhtml" (UTF-8 with its mark),
// replacing an earlier file.
void WriteExLibrisPage(const Globals& globals);

}  // namespace quillory
