#pragma once
// Reading the compiler's log: where its first error entry lies.
#include <string>
#include <vector>

namespace quillory {

// The range of the first error entry in a log text whose lines end with CR LF: from the
// "ERROR: " (any case) through the entry after it, up to the carriage return that starts
// the next blank line. When fewer than two blank lines follow, up to the end of the text.
// Positions are 0-based offsets into that text; length 0 when there is no error entry.
struct LogMark {
    int start = 0;
    int length = 0;
};
LogMark FindFirstErrorEntry(const std::string& crlfText);

// The log with every line end (CR LF, CR or LF) made CR LF and no line end after its last
// line, as the log viewer shows it.
std::string LogWithCrLf(const std::string& log);

// The text of the first error entry of a log with any line ends (FindFirstErrorEntry on
// LogWithCrLf), with CR LF line ends and none at its end; empty when the log holds no
// error.
std::string FirstLogError(const std::string& log);

// A warning of the compiler's log: the file it names (the part before ", line" or ": ")
// and the rest of its entry (line and column, then the message), line ends as in the log.
struct LogWarning {
    std::string Document;
    std::string Text;
};
// The log's warning entries ("WARNING: FILE[, line N[, column M]]: MESSAGE", entries
// separated by blank lines), in the log's order.
std::vector<LogWarning> LogWarnings(const std::string& log);

}  // namespace quillory
