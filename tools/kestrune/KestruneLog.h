#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace quillory::kestrune {

// One finding of the compiler: an error stops the book from being made, a warning is
// only reported. File is the name the author knows (the package file's or a
// document's name); line and column are 0 where there is none.
struct Problem {
    enum class Kind { Error, Warning };
    Kind kind = Kind::Error;
    std::string file;
    int line = 0;
    int column = 0;
    std::string message;
};

// "ERROR: book.opf, line 4, column 7: message" / "WARNING: a.xhtml, line 2: message".
std::string FormatProblem(const Problem& problem);

// How much of the input a log entry may quote: a quoted text is cut after this many
// bytes (at a character's start) and ends with "…" instead.
inline constexpr std::size_t kMaxQuotedBytes = 240;
// A line of an entry longer than this is cut the same way (whatever wrote it).
inline constexpr std::size_t kMaxLogLineBytes = 2000;
// Entries of one kind shown before the rest are summed up in one line.
inline constexpr int kRepeatsShown = 5;

// text, cut to at most max bytes of UTF-8 (not inside a character) plus "…" when longer.
std::string Excerpt(const std::string& text, std::size_t max = kMaxQuotedBytes);
// Excerpt(text) between double quotes.
std::string QuotedExcerpt(const std::string& text);
// 4512 -> "4,512".
std::string WithThousands(long long n);

// The compiler's log: a first line "[ERROR_<code>]" ("[ERROR_NONE]" when the book was
// made), a blank line, then entries separated by one blank line. An entry is one or
// more lines, none of them blank.
class CompilerLog {
public:
    void SetCode(std::string code) { code_ = std::move(code); }
    const std::string& Code() const { return code_; }
    // Adds an entry; blank lines inside it are dropped so it stays one entry, and lines
    // longer than kMaxLogLineBytes are cut.
    void Add(const std::string& entry);
    // Adds a problem. Problems of one kind (the same severity and message once quoted
    // texts and numbers are set aside) are written kRepeatsShown times; the rest are
    // counted, and one entry "… and 4,512 more like it" follows the last one written.
    void Add(const Problem& problem);
    // The entries as written, the sums included.
    std::vector<std::string> Entries() const;
    // The whole log as written, lines ended by LF.
    std::string Text() const;

private:
    struct Kind {
        std::size_t lastShown = 0;  // index in entries_ of the last one written
        int shown = 0;
        long long more = 0;
    };
    std::string code_ = "NONE";
    std::vector<std::string> entries_;
    std::map<std::string, Kind> kinds_;
};

// Writes text to path under a temporary name first, then renames it over the earlier
// file, so a reader never sees half a log. Answers false (with a reason) on failure.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string* reason);

}  // namespace quillory::kestrune
