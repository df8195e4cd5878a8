#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "Encoder.h"
#include "support/TempDir.h"

namespace quillory::test {

namespace fs = std::filesystem;

inline std::string TinyFixture() { return std::string(QUILLORY_FIXTURES_DIR) + "/kestrune/tiny/"; }

// Copies every file of the fixture folder into folder (made when missing).
inline void CopyFixture(const std::string& fixture, const std::string& folder) {
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(fixture))
        fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The log's entries: the blocks after the first line, separated by blank lines.
inline std::vector<std::string> Entries(const std::string& log) {
    std::vector<std::string> entries;
    std::string current;
    const auto lines = Lines(log);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            if (!current.empty()) entries.push_back(current);
            current.clear();
        } else {
            current += (current.empty() ? "" : "\n") + lines[i];
        }
    }
    if (!current.empty()) entries.push_back(current);
    return entries;
}

inline std::vector<std::string> EntriesStartingWith(const std::string& log, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& e : Entries(log))
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

// A program folder of its own holding a copy of the compiler, so that every test has
// its own log beside the executable.
class CompilerCopy {
public:
    CompilerCopy() {
        fs::copy_file(KESTRUNE_PATH, program_.path() + "Kestrune");
    }
    std::string Folder() const { return program_.path(); }
    std::string Executable() const { return program_.path() + "Kestrune"; }
    std::string LogPath() const { return program_.path() + "Kestrune.log"; }
    std::string Log() const { return TempDir::read(LogPath()); }

    // Runs the compiler with args and extra "NAME=value" environment lines.
    kestrune::ProcessResult Run(const std::vector<std::string>& args,
                                const std::vector<std::string>& environment = {}) const {
        return kestrune::RunProcess(Executable(), args, environment, 600);
    }

private:
    TempDir program_;
};

// What the strict reader of LIT books (tests/support/lit/litcheck.py, written from the
// format's fact sheet alone) finds in a book: each broken rule ("ERR: ...") and each
// bent one ("WARN: ..."), and its exit status when it fails without naming a rule. A
// book without a cover picture may lack what names the cover; coverless leaves those
// warnings out, and findings containing one of the texts in allowed are left out too.
// dumpFolder, when given, receives the decoded pages, /meta and the stored files.
inline std::vector<std::string> StrictReaderFindings(const std::string& lit, bool coverless = false,
                                                     const std::string& dumpFolder = {},
                                                     const std::vector<std::string>& allowed = {}) {
    std::vector<std::string> args = {"python3", QUILLORY_LITCHECK, lit};
    if (!dumpFolder.empty()) args.insert(args.end(), {"--dump", dumpFolder});
    const auto run = kestrune::RunProcess("/usr/bin/env", args, {}, 600);
    std::vector<std::string> findings;
    bool named = false;
    for (std::string line : Lines(run.output)) {
        line.erase(0, line.find_first_not_of(' '));
        if (line.rfind("ERR: ", 0) != 0 && line.rfind("WARN: ", 0) != 0) continue;
        named = true;
        if (coverless && (line.find("names a picture (ebook-meta fails)") != std::string::npos ||
                          line.find("-coverimage-standard reference") != std::string::npos))
            continue;
        bool allow = false;
        for (const std::string& a : allowed) allow = allow || line.find(a) != std::string::npos;
        if (!allow) findings.push_back(line);
    }
    if ((run.exitCode != 0 && !named) || !run.started || run.signalled)
        findings.push_back("exit status " + std::to_string(run.exitCode) + "\n" + run.output);
    return findings;
}

inline std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// Writes an executable shell script standing in for the encoder in failure tests.
inline std::string WriteScript(const TempDir& dir, const std::string& name, const std::string& body) {
    const std::string path = dir.write(name, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    return path;
}

// Runs the compiler with its address space held to `megabytes` (and, when cpuSeconds is
// not 0, its processor time to that), so that a regression that expands what it reads or
// runs away on it fails here instead of taking the machine.
inline kestrune::ProcessResult RunBounded(const CompilerCopy& compiler, const TempDir& dir, const std::string& opf,
                                          int megabytes, int cpuSeconds = 0) {
    std::string limits = "ulimit -v " + std::to_string(megabytes * 1024) + "\n";
    if (cpuSeconds > 0) limits += "ulimit -t " + std::to_string(cpuSeconds) + "\n";
    const std::string wrapper = WriteScript(dir, "bounded", limits + "exec '" + compiler.Executable() + "' \"$@\"");
    return kestrune::RunProcess(wrapper, {opf}, {}, 600);
}

}  // namespace quillory::test
