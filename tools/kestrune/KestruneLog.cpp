/*
 * Formats the compiler's problems as log lines and keeps its log. Add(Problem) groups problems by
 * a key made from the severity and the message, writes the first kRepeatsShown of each key through
 * Add(string), and only counts the rest. Entries() then puts one summary line after the last
 * written entry of each key, and Text() sets those entries under the code line.
 */
#include "KestruneLog.h"

#include "platform/FileSystem.h"
#include "platform/PlatformError.h"

namespace quillory::kestrune {

std::string FormatProblem(const Problem& problem) {
    std::string out = problem.kind == Problem::Kind::Error ? "ERROR: " : "WARNING: ";
    out += problem.file;
    if (problem.line > 0) out += ", line " + std::to_string(problem.line);
    if (problem.column > 0) out += ", column " + std::to_string(problem.column);
    out += ": " + problem.message;
    return out;
}

std::string Excerpt(const std::string& text, std::size_t max) {
    if (text.size() <= max) return text;
    std::size_t end = max;
    // Back to the start of a UTF-8 character (continuation bytes are 10xxxxxx).
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "\xE2\x80\xA6";
}

std::string QuotedExcerpt(const std::string& text) { return "\"" + Excerpt(text) + "\""; }

std::string WithThousands(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    // Commas go in from the right, so "4512" becomes "4,512" and the loop stops once three or
    // fewer digits are left.
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
    return (n < 0 ? "-" : "") + digits;
}

namespace {

// What stays of a message when the texts it quotes and its numbers are set aside: two
// problems of one kind about different files, lines or names look alike.
std::string KindOf(const Problem& problem) {
    std::string kind = problem.kind == Problem::Kind::Error ? "E" : "W";
    bool quoted = false;
    for (const char c : problem.message) {
        if (c == '"') {
            quoted = !quoted;
            kind += c;
        } else if (!quoted && !(c >= '0' && c <= '9')) {
            kind += c;
        }
    }
    return kind;
}

}  // namespace

void CompilerLog::Add(const Problem& problem) {
    Kind& kind = kinds_[KindOf(problem)];
    if (kind.shown >= kRepeatsShown) {
        ++kind.more;
        return;
    }
    const std::size_t before = entries_.size();
    Add(FormatProblem(problem));
    // An all-blank entry adds nothing, so it is not counted as shown.
    if (entries_.size() == before) return;
    ++kind.shown;
    kind.lastShown = before;
}

std::vector<std::string> CompilerLog::Entries() const {
    // Each sum goes right after the last entry of its kind.
    std::vector<std::vector<std::string>> after(entries_.size());
    for (const auto& [key, kind] : kinds_)
        if (kind.more > 0)
            after[kind.lastShown].push_back("\xE2\x80\xA6 and " + WithThousands(kind.more) + " more like it");
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        out.push_back(entries_[i]);
        for (std::string& sum : after[i]) out.push_back(std::move(sum));
    }
    return out;
}

void CompilerLog::Add(const std::string& entry) {
    std::string kept;
    std::size_t start = 0;
    // Using <= reads a last line that has no newline after it; the empty piece after a final
    // newline is then skipped.
    while (start <= entry.size()) {
        std::size_t end = entry.find('\n', start);
        if (end == std::string::npos) end = entry.size();
        std::string line = entry.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t\r") != std::string::npos) {
            if (!kept.empty()) kept += '\n';
            kept += Excerpt(line, kMaxLogLineBytes);
        }
        start = end + 1;
    }
    if (!kept.empty()) entries_.push_back(std::move(kept));
}

std::string CompilerLog::Text() const {
    std::string out = "[ERROR_" + code_ + "]\n";
    for (const std::string& entry : Entries()) out += "\n" + entry + "\n";
    return out;
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string* reason) {
    try {
        WriteNativeFileReplacing(path, text);
        return true;
    } catch (const PlatformError& e) {
        if (reason) *reason = e.what();
        return false;
    }
}

}  // namespace quillory::kestrune
