#include "KestruneLog.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quillory::kestrune {

std::string FormatProblem(const Problem& problem) {
    std::string out = problem.kind == Problem::Kind::Error ? "ERROR: " : "WARNING: ";
    out += problem.file;
    if (problem.line > 0) out += ", line " + std::to_string(problem.line);
    if (problem.column > 0) out += ", column " + std::to_string(problem.column);
    out += ": " + problem.message;
    return out;
}

void CompilerLog::Add(const std::string& entry) {
    std::string kept;
    std::size_t start = 0;
    while (start <= entry.size()) {
        std::size_t end = entry.find('\n', start);
        if (end == std::string::npos) end = entry.size();
        std::string line = entry.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t\r") != std::string::npos) {
            if (!kept.empty()) kept += '\n';
            kept += line;
        }
        start = end + 1;
    }
    if (!kept.empty()) entries_.push_back(std::move(kept));
}

std::string CompilerLog::Text() const {
    std::string out = "[ERROR_" + code_ + "]\n";
    for (const std::string& entry : entries_) out += "\n" + entry + "\n";
    return out;
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string* reason) {
    const std::string temp = path + ".partial-" + std::to_string(getpid());
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        if (reason) *reason = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const int savedErrno = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        if (reason) *reason = std::strerror(written ? errno : savedErrno);
        std::remove(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        if (reason) *reason = std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace quillory::kestrune
