#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quillory {

// Makes the markup of a converted page (page[from..]) well-formed without losing a word:
// - an element that old HTML leaves open is closed where HTML ends it (a paragraph at the
//   next block, a list item at the next item, a cell at the next cell or row);
// - an end tag that closes elements left open inside it closes those first; an end tag
//   with no open element of its name goes;
// - elements still open at the end are closed there;
// - element names are written in lower case, as the end tags the HTML pass writes are;
// - empty elements written without their slash ("<col ...>") get it, their end tags go;
// - a "<" that starts no tag becomes "&lt;"; comments go (they hold no words, and an
//   old comment with "--" inside is no XML comment); style elements and CDATA sections
//   pass untouched.
// Works on the tags the HTML pass writes: each one from "<" to its first ">".
void BalanceElements(std::string& page, std::size_t from);

// The same with the lines finished as FinishLines(..., true) finishes them, in place: the
// page text lies in memory[from..]; the page (prefix, then that text balanced and
// finished) is written from the front of the same memory, behind the place the text is
// read at, and handed over in page. prefix must fit before from.
void BalanceElementsAndFinishLines(std::string& memory, std::size_t from, std::string_view prefix,
                                   std::string& page);

}  // namespace quillory
