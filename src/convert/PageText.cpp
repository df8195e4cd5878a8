#include "convert/PageText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "platform/LargeMemory.h"
#include "text/TextUtils.h"

namespace quillory {

namespace {

inline bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

bool HasLoneLineBreak(const std::string& text, std::size_t from) {
    const char* s = text.data();
    const std::size_t n = text.size();
    for (std::size_t i = from; i < n; ++i) {
        if (s[i] == '\r') {
            if (i + 1 == n || s[i + 1] != '\n') return true;
            ++i;
        } else if (s[i] == '\n') {
            return true;
        }
    }
    return false;
}

}  // namespace

void FinishLines(std::string& text, std::size_t from, bool collapseBlanks) {
    if (from >= text.size()) return;
    if (std::memchr(text.data() + from, '\0', text.size() - from)) {
        // A NUL is dropped and the text after it kept.
        text.erase(std::remove(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), '\0'), text.end());
        if (from >= text.size()) return;
    }
    if (HasLoneLineBreak(text, from)) {
        // A lone CR or LF grows into CR LF, so the page could outgrow itself: take the
        // long way round through the primitives.
        std::string rest = text.substr(from);
        if (collapseBlanks) CollapseSpaces(rest);
        RemoveBlankLines(rest);
        text.resize(from);
        text += rest;
        return;
    }

    std::size_t b = from, e = text.size();
    if (collapseBlanks) {
        while (b < e && IsTrimmed(text[b])) ++b;
        while (e > b && IsTrimmed(text[e - 1])) --e;
    }

    // Every line keeps at most its own length with its CR LF, so writing never overtakes
    // reading; only the last line may gain a CR LF it did not have.
    text.resize(text.size() + 2);
    char* const s = text.data();
    std::size_t w = from;
    std::size_t i = b;
    while (i < e) {
        const void* cr = std::memchr(s + i, '\r', e - i);
        const std::size_t j = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - s) : e;
        std::size_t k = i;
        while (k < j && IsTrimmed(s[k])) ++k;
        if (k < j) {  // not a blank line
            if (collapseBlanks) {
                // A line's first character follows a line break, never a blank, so blanks
                // shrink within the line alone.
                std::size_t run = i;
                for (std::size_t m = i + 1; m < j; ++m) {
                    if (s[m] == ' ' && s[m - 1] == ' ') {
                        std::memmove(s + w, s + run, m - run);
                        w += m - run;
                        run = m + 1;
                    }
                }
                std::memmove(s + w, s + run, j - run);
                w += j - run;
            } else {
                std::memmove(s + w, s + i, j - i);
                w += j - i;
            }
            s[w++] = '\r';
            s[w++] = '\n';
        }
        i = (j + 1 < e && s[j + 1] == '\n') ? j + 2 : j + 1;
    }
    text.resize(w);
}

}  // namespace quillory

namespace quillory {

namespace {

// Offset of the first character of s[from, to) that a finisher must look at: one below a
// blank (a line break, a NUL, a tab...) or a blank after a blank (afterBlank: the
// character before from was one); to when there is none.
std::size_t FindCareful(const char* s, std::size_t from, std::size_t to, bool afterBlank) {
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(31), blank = _mm_set1_epi8(' ');
    unsigned carry = afterBlank ? 1u : 0u;
    while (from + 16 <= to) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + from));
        const unsigned low = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, below), v)));
        const unsigned blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank)));
        const unsigned care = low | (blanks & ((blanks << 1) | carry));
        if (care != 0) return from + static_cast<std::size_t>(__builtin_ctz(care));
        carry = blanks >> 15;
        from += 16;
    }
    afterBlank = carry != 0;
#endif
    while (from < to) {
        const unsigned char c = static_cast<unsigned char>(s[from]);
        if (c < 32 || (c == ' ' && afterBlank)) break;
        afterBlank = c == ' ';
        ++from;
    }
    return from;
}

}  // namespace

void PageBuffer::MoveOut() {
    ReserveLargeText(moved_, memory_->size() + memory_->size() / 8 + 64);
    moved_.assign(memory_->data(), written_);
    page_ = &moved_;
}

void PageBuffer::Take(std::string& page) {
    if (page_ == &moved_) {
        page.swap(moved_);
    } else if (!page_) {
        memory_->resize(written_);
        page.swap(*memory_);
    } else if (page_ != &page) {
        page.swap(*page_);
    }
}

void LineFinisher::Append(std::string_view text) {
    const char* const s = text.data();
    const std::size_t n = text.size();
    // Text read from the page's own memory is free behind the place it is read at.
    const bool shared = page_.Holds(s);
    std::size_t i = 0;
    while (i < n) {
        if (started_ && !breakHeld_) {
            i = CopyRun(s, i, n, shared);
            if (i == n) break;
        }
        const char c = s[i++];
        if (shared) page_.Reading(s + i);
        Take(c);
    }
}

std::size_t LineFinisher::CopyRun(const char* s, std::size_t i, std::size_t n, bool shared) {
    const std::size_t j = FindCareful(s, i, n, afterBlank_);
    if (j == i) return i;
    // The run holds no character below a blank, and no two blanks in a row. (Read before
    // it is written: the page may overwrite it.)
    std::size_t solid = j;
    while (solid > i && s[solid - 1] == ' ') --solid;
    afterBlank_ = s[j - 1] == ' ';
    const std::size_t at = page_.Size();
    if (shared) page_.Reading(s + j);
    page_.Append(s + i, j - i);
    if (solid > i) {
        lineSolid_ = true;
        solidEnd_ = at + (solid - i);
    }
    return j;
}

void LineFinisher::Take(char c) {
    if (c == '\0') {
        // Dropped; line breaks on either side of it stay apart.
        if (breakHeld_) {
            EndLine();
            breakHeld_ = false;
        }
        return;
    }
    if (c == '\r' || c == '\n') {
        breakHeld_ = true;
        return;
    }
    if (breakHeld_) {
        EndLine();
        breakHeld_ = false;
    }
    const unsigned char u = static_cast<unsigned char>(c);
    if (!started_) {
        if (u <= 32) return;  // blanks before the first character go
        started_ = true;
    }
    if (c == ' ') {
        if (afterBlank_) return;
        afterBlank_ = true;
        page_.Put(' ');
        return;
    }
    afterBlank_ = false;
    page_.Put(c);
    if (u > 32) {
        lineSolid_ = true;
        solidEnd_ = page_.Size();
    }
}

void LineFinisher::PutBeforeLastBreaks(std::string_view text) {
    const bool held = breakHeld_;
    breakHeld_ = false;
    Append(text);
    breakHeld_ = breakHeld_ || held;
}

void LineFinisher::EndLine() {
    if (lineSolid_)
        page_.Append("\r\n", 2);
    else
        page_.Truncate(lineStart_);  // a blank line goes
    lineStart_ = page_.Size();
    lineSolid_ = false;
    afterBlank_ = false;
}

void LineFinisher::Finish() {
    if (!started_) return;
    page_.Truncate(solidEnd_);
    page_.Append("\r\n", 2);
    lineStart_ = solidEnd_ = page_.Size();
    lineSolid_ = false;
    breakHeld_ = false;
    afterBlank_ = false;
}

}  // namespace quillory
