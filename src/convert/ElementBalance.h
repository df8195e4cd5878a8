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

// The same for the page text (the part after the page's first `from` bytes), with its
// lines finished as FinishLines(..., true) finishes them: the balanced and finished page
// is appended to out, which already holds the page's first part.
void BalanceElementsAndFinishLines(std::string_view text, std::string& out);

}  // namespace quillory
