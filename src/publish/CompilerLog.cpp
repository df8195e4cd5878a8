#include "publish/CompilerLog.h"

#include "text/TextUtils.h"

namespace quillory {

LogMark FindFirstErrorEntry(const std::string& text) {
    LogMark mark;
    const int a = FindText("ERROR: ", text, 1, 0);
    if (a == 0) return mark;
    mark.start = a - 1;
    const int b1 = FindText("\r\n\r\n", text, a + 1, 0);
    const int b2 = b1 == 0 ? 0 : FindText("\r\n\r\n", text, b1 + 1, 0);
    // Without two blank lines after the error, the rest of the log is its entry.
    mark.length = (b2 == 0 ? static_cast<int>(text.size()) + 1 : b2) - (a - 1);
    if (mark.start + mark.length > static_cast<int>(text.size()))
        mark.length = static_cast<int>(text.size()) - mark.start;
    return mark;
}

std::string LogWithCrLf(const std::string& log) {
    std::string out;
    out.reserve(log.size() + log.size() / 16);
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i] == '\r' || log[i] == '\n') {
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

}  // namespace quillory
