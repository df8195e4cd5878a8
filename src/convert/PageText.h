#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quillory {

// Finishes the lines of a page in place: text[from..] becomes what RemoveBlankLines makes
// of it, after CollapseSpaces when collapseBlanks is set (trimmed, runs of blanks shrunk
// to one); text[0..from) stays as it is. NULs are dropped first (the text after one is
// kept), blank lines go and every line ends with CR LF. Works without a second copy of the page whenever the
// text's line breaks are all CR LF, as they are in the documents the assembly run
// converts.
void FinishLines(std::string& text, std::size_t from, bool collapseBlanks);

// FinishLines(text, from, true) done while the text is written: each piece handed over is
// finished on the way into page, behind what page already holds, so the page is written
// once. A line is only known to be blank at its end, so its bytes are written and taken
// back when it ends blank. Line breaks are held back until more text comes, so that text
// can still be put before them (PutBeforeLastBreaks).
class LineFinisher {
public:
    explicit LineFinisher(std::string& page) : page_(page), lineStart_(page.size()), solidEnd_(page.size()) {}

    void Append(std::string_view text);
    void Put(char c) { Append(std::string_view(&c, 1)); }
    // Text that goes before the line breaks written last (and after everything else).
    void PutBeforeLastBreaks(std::string_view text);
    // The last line ends: trailing blanks go and it gets its CR LF.
    void Finish();

private:
    void EndLine();

    std::string& page_;
    std::size_t lineStart_;   // where the line being written starts in page_
    std::size_t solidEnd_;    // just past the last character above a blank written
    bool started_ = false;    // a character above a blank has come (blanks before it go)
    bool lineSolid_ = false;  // the line being written holds such a character
    bool afterBlank_ = false; // the character written last is a blank
    bool breakHeld_ = false;  // a line break has come since the last character
};

}  // namespace quillory
