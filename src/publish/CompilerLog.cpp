/*
 * Turns compiler logs to CR LF line ends and picks entries out of them, entries being separated by
 * blank lines: the first "ERROR: " entry, and each "WARNING: " entry split into the document it
 * names and the rest.
 */
#include "publish/CompilerLog.h"

#include <algorithm>

#include "text/TextUtils.h"

namespace quillory {

LogMark FindFirstErrorEntry(const std::string& text) {
    LogMark mark;
    const int a = FindText("ERROR: ", text, 1, Match::IgnoringCase);
    // FindText answers 1-based positions and 0 when not found, so start is a - 1.
    if (a == 0) return mark;
    mark.start = a - 1;
    // Example: in "ERROR: x\r\n\r\nmore\r\n\r\nrest", a=1, b1=9 and b2=17, so start 0 and length
    // 17 end the entry on the CR at offset 16.
    const int b1 = FindText("\r\n\r\n", text, a + 1, Match::IgnoringCase);
    const int b2 = b1 == 0 ? 0 : FindText("\r\n\r\n", text, b1 + 1, Match::IgnoringCase);
    // Without two blank lines after the error, the rest of the log is its entry.
    mark.length = (b2 == 0 ? static_cast<int>(text.size()) + 1 : b2) - (a - 1);
    // Without b2 the length reaches one past the text; this clamps it to the text's end.
    if (mark.start + mark.length > static_cast<int>(text.size()))
        mark.length = static_cast<int>(text.size()) - mark.start;
    return mark;
}

std::string LogWithCrLf(const std::string& log) {
    std::string out;
    out.reserve(log.size() + log.size() / 16);
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i] == '\r' || log[i] == '\n') {
            // A CR LF pair is consumed as one line end, not two.
            if (log[i] == '\r' && i + 1 < log.size() && log[i + 1] == '\n') ++i;
            out += "\r\n";
        } else {
            out += log[i];
        }
    }
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
    return out;
}

std::string FirstLogError(const std::string& log) {
    const std::string text = LogWithCrLf(log);
    const LogMark mark = FindFirstErrorEntry(text);
    std::string entry = text.substr(static_cast<std::size_t>(mark.start), static_cast<std::size_t>(mark.length));
    // The mark takes the carriage return that starts the blank line after the entry.
    while (!entry.empty() && (entry.back() == '\r' || entry.back() == '\n')) entry.pop_back();
    return entry;
}

std::vector<LogWarning> LogWarnings(const std::string& log) {
    static const std::string kWarning = "WARNING: ";
    std::vector<LogWarning> warnings;
    const std::string text = LogWithCrLf(log);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(at, end - at);
        // Only entries starting with the exact upper-case "WARNING: " count.
        if (entry.compare(0, kWarning.size(), kWarning) == 0) {
            const std::string rest = entry.substr(kWarning.size());
            const std::size_t line = rest.find(", line ");
            const std::size_t colon = rest.find(": ");
            const std::size_t cut = std::min(line, colon);
            LogWarning warning;
            if (cut == std::string::npos) {
                warning.Text = rest;
            } else {
                warning.Document = rest.substr(0, cut);
                warning.Text = rest.substr(cut + 2);  // after ", " or ": "
            }
            warnings.push_back(std::move(warning));
        }
        at = end + 4;
    }
    return warnings;
}

}  // namespace quillory
