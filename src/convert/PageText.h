#pragma once
#include <cstddef>
#include <cstring>
#include <functional>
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

// Where a page is written: at the end of a string, or at the front of the memory that
// holds the text the page is made from while that text is still read further on. The
// reader marks where its unread text begins (Reading); a write that would reach the mark
// moves the page written so far into a string of its own, and the page goes on there.
class PageBuffer {
public:
    explicit PageBuffer(std::string& page) : page_(&page) {}
    // The page goes into memory from offset `written` on; memory[reading..] is unread text.
    PageBuffer(std::string& memory, std::size_t written, std::size_t reading)
        : memory_(&memory), written_(written), reading_(reading) {}
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    std::size_t Size() const { return page_ ? page_->size() : written_; }
    void Append(const char* s, std::size_t n) {
        if (!page_) {
            if (written_ + n <= reading_) {
                std::memmove(memory_->data() + written_, s, n);
                written_ += n;
                return;
            }
            MoveOut();
        }
        page_->append(s, n);
    }
    void Put(char c) { Append(&c, 1); }
    void Truncate(std::size_t size) {
        if (page_)
            page_->resize(size);
        else
            written_ = size;
    }
    // The unread text begins at p (when p lies in the memory); what lies before it is free.
    void Reading(const char* p) {
        if (!page_) reading_ = static_cast<std::size_t>(p - memory_->data());
    }
    // Is p inside the memory the page is written into?
    bool Holds(const char* p) const {
        const std::less_equal<const char*> notAfter;
        return !page_ && notAfter(memory_->data(), p) && notAfter(p, memory_->data() + memory_->size());
    }
    // The finished page, into page.
    void Take(std::string& page);

private:
    void MoveOut();

    std::string* page_ = nullptr;    // the string written to, once there is one
    std::string* memory_ = nullptr;  // the shared memory, until the page moves out
    std::string moved_;
    std::size_t written_ = 0;
    std::size_t reading_ = 0;
};

// FinishLines(text, from, true) done while the text is written: each piece handed over is
// finished on the way into the page, behind what the page already holds, so the page is
// written once. A line is only known to be blank at its end, so its bytes are written and
// taken back when it ends blank. Line breaks are held back until more text comes, so that
// text can still be put before them (PutBeforeLastBreaks).
class LineFinisher {
public:
    explicit LineFinisher(PageBuffer& page) : page_(page), lineStart_(page.Size()), solidEnd_(page.Size()) {}

    void Append(std::string_view text);
    void Put(char c) { Append(std::string_view(&c, 1)); }
    // Text that goes before the line breaks written last (and after everything else).
    void PutBeforeLastBreaks(std::string_view text);
    // The last line ends: trailing blanks go and it gets its CR LF.
    void Finish();
    // The text still to be handed over begins at p (see PageBuffer::Reading).
    void Reading(const char* p) {
        if (page_.Holds(p)) page_.Reading(p);
    }

private:
    // Copies the run from s[i] on that needs no care (up to n); answers where it ends.
    std::size_t CopyRun(const char* s, std::size_t i, std::size_t n, bool shared);
    // One character that needs care: a NUL, a line break, a blank, one below a blank.
    void Take(char c);
    void EndLine();

    PageBuffer& page_;
    std::size_t lineStart_;    // where the line being written starts in the page
    std::size_t solidEnd_;     // just past the last character above a blank written
    bool started_ = false;     // a character above a blank has come (blanks before it go)
    bool lineSolid_ = false;   // the line being written holds such a character
    bool afterBlank_ = false;  // the character written last is a blank
    bool breakHeld_ = false;   // a line break has come since the last character
};

}  // namespace quillory
