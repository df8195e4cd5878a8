#pragma once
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

// The compiler's log: a first line "[ERROR_<code>]" ("[ERROR_NONE]" when the book was
// made), a blank line, then entries separated by one blank line. An entry is one or
// more lines, none of them blank.
class CompilerLog {
public:
    void SetCode(std::string code) { code_ = std::move(code); }
    const std::string& Code() const { return code_; }
    // Adds an entry; blank lines inside it are dropped so it stays one entry.
    void Add(const std::string& entry);
    void Add(const Problem& problem) { Add(FormatProblem(problem)); }
    const std::vector<std::string>& Entries() const { return entries_; }
    // The whole log as written, lines ended by LF.
    std::string Text() const;

private:
    std::string code_ = "NONE";
    std::vector<std::string> entries_;
};

// Writes text to path under a temporary name first, then renames it over the earlier
// file, so a reader never sees half a log. Answers false (with a reason) on failure.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string* reason);

}  // namespace quillory::kestrune
