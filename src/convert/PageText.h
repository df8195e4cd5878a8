#pragma once
#include <string>

namespace quillory {

// Finishes the lines of a page in place: text[from..] becomes what RemoveBlankLines makes
// of it, after CollapseSpaces when collapseBlanks is set (trimmed, runs of blanks shrunk
// to one); text[0..from) stays as it is. NULs are dropped first (the text after one is
// kept), blank lines go and every line ends with CR LF. Works without a second copy of the page whenever the
// text's line breaks are all CR LF, as they are in the documents the assembly run
// converts.
void FinishLines(std::string& text, std::size_t from, bool collapseBlanks);

}  // namespace quillory
