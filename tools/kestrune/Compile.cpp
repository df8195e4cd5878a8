/*
 * Runs one compilation of a package into a .lit book and writes its log. Compile builds a
 * CompileRun, whose Run resolves the package path from the joined arguments, checks the package,
 * then encodes with either the built-in LIT writer or an external ebook-convert. Both encoders
 * write to a temporary file, which PlaceBook renames over the book only if it is non-empty and
 * begins with kLitMagic. Each step adds entries to log_, and a failure records the log code and
 * exitCode_, which later steps and the summary read. Run always ends with the summary and
 * WriteLog.
 */
#include "Compile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "Encoder.h"
#include "KestruneLog.h"
#include "PackageCheck.h"
#include "lit/LitWriter.h"

namespace quillory::kestrune {

namespace {

const char* const kVersion = "Kestrune 1.0";
const char* const kLitMagic = "ITOLITLS";
// Lines of the encoder's output kept in the log (its last ones: that is where it says
// what went wrong).
constexpr std::size_t kEncoderOutputLines = 80;

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so the timings in the summary are not affected by changes to the wall
// clock.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Gives three decimals, e.g. 1.23456 becomes "1.235"; the 32-byte buffer is enough for any time
// this run can take.
std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", s);
    return buf;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A null choice (the variable is unset) or any value other than exactly "calibre" selects the
// built-in writer.
bool IsCalibreChoice(const char* choice) { return choice && std::strcmp(choice, "calibre") == 0; }

std::string Plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A head shorter than eight bytes, from a short or unreadable file, counts as not a book instead
// of being compared.
bool StartsWithLitMagic(const std::string& path) {
    const std::string head = ReadFileHead(path, 8);
    return head.size() == 8 && std::memcmp(head.data(), kLitMagic, 8) == 0;
}

// Answers -1 when stat fails, so a missing file is told apart from an empty one; PlaceBook rejects
// both.
long long SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The command as a reader would type it, for the log.
std::string CommandText(const std::string& program, const std::vector<std::string>& args) {
    // Each part goes in double quotes, e.g. program /bin/x with args a and "b c" gives "/bin/x"
    // "a" "b c".
    std::string out = Quoted(program);
    for (const std::string& a : args) {
        out += ' ';
        out += Quoted(a);
    }
    return out;
}

std::string OutputEntry(const std::string& output) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back("  " + line);
        // Moves past the newline; a final newline ends the loop without adding an empty line.
        start = end + 1;
    }
    std::string entry = "Encoder output";
    if (lines.size() > kEncoderOutputLines) {
        entry += " (its last " + std::to_string(kEncoderOutputLines) + " lines)";
        lines.erase(lines.begin(), lines.end() - static_cast<long>(kEncoderOutputLines));
    }
    entry += lines.empty() ? ": none." : ":";
    for (const std::string& l : lines) entry += "\n" + l;
    return entry;
}

}  // namespace

// E.g. {"My", "Book.opf"} gives "My Book.opf"; an empty vector gives "", which ResolvePaths
// reports as a usage error.
std::string JoinArguments(const std::vector<std::string>& args) {
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) out += (i ? " " : "") + args[i];
    return out;
}

namespace {

// One compilation: the package's path resolved, its check, the encoding with the chosen
// encoder, then the log with its summary.
class CompileRun {
public:
    // settings_ is a reference, so the settings must outlive the run; Compile keeps the caller's
    // settings alive for the whole of Run.
    explicit CompileRun(const CompileSettings& settings)
        : settings_(settings), useCalibre_(IsCalibreChoice(settings.encoderChoice)) {}

    // Encoding happens only when the path resolves and the check finds no errors; the summary and
    // the log are written in every case.
    int Run(const std::vector<std::string>& args, std::string* logText) {
        if (ResolvePaths(JoinArguments(args)) && CheckThePackage()) {
            if (useCalibre_) EncodeWithCalibre();
            else EncodeWithOwnWriter();
        }
        log_.Add(Summary());
        return WriteLog(logText);
    }

private:
    // Sets the log's first-line code and the exit code together, and adds the message as an ERROR
    // entry.
    void Fail(const char* code, int exit, const std::string& entry) {
        log_.SetCode(code);
        exitCode_ = exit;
        log_.Add("ERROR: " + entry);
    }

    // The package's full path and the book's beside it; false when there is nothing to
    // compile.
    bool ResolvePaths(std::string packagePath) {
        // An empty path or one of only blanks counts as no package.
        if (packagePath.find_first_not_of(' ') == std::string::npos) {
            Fail("USAGE", kExitUsage, "Kestrune: no package file was given. Usage: Kestrune <package file>");
            return false;
        }
        // A relative path is joined to currentFolder, which ends with "/": currentFolder "/work/"
        // with "b.opf" gives "/work/b.opf".
        if (packagePath[0] != '/') packagePath = settings_.currentFolder + packagePath;
        packagePath_ = packagePath;
        log_.Add(std::string(kVersion) + " compiling " + Quoted(packagePath_) + ".");
        // If no "/" is found, npos + 1 wraps to 0, so folder_ is empty and name is the whole path.
        const std::size_t slash = packagePath_.rfind('/');
        folder_ = packagePath_.substr(0, slash + 1);
        const std::string name = packagePath_.substr(slash + 1);
        // The book is named as the wizard names it when it takes in a package: the
        // package file's name without its last four characters (".opf").
        const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
        outputPath_ = folder_ + stem + ".lit";
        // Short, so that it fits wherever the book's own name fits.
        temp_ = folder_ + ".kestrune-" + std::to_string(getpid()) + ".lit";
        if (stem.empty()) {
            Fail("PACKAGE", kExitPackage,
                 name + ": the package file's name must be longer than its four-character extension (.opf).");
            return false;
        }
        // A package named "x.lit" would have its own path as the book's, and the rename would
        // replace the package.
        if (outputPath_ == packagePath_) {
            Fail("PACKAGE", kExitPackage, name + ": the package file must not have the extension .lit.");
            return false;
        }
        return true;
    }

    // A book left by an earlier run stays as it is until a whole new one replaces it.
    bool CheckThePackage() {
        // The problems are logged in the order the check reports them. An error sets the code
        // directly instead of through Fail, because the check's own entries already say what is
        // wrong.
        const auto checkStart = Clock::now();
        check_ = CheckPackage(packagePath_);
        checkSeconds_ = SecondsSince(checkStart);
        for (const Problem& p : check_.problems) log_.Add(p);
        if (check_.ErrorCount() > 0) {
            log_.SetCode("PACKAGE");
            exitCode_ = kExitPackage;
            return false;
        }
        return true;
    }

    void EncodeWithOwnWriter() {
        lit::LitBookOptions options;
        // Only exactly "stored" selects stored blocks; unset or any other value compresses.
        const bool stored = settings_.lzxSetting && std::strcmp(settings_.lzxSetting, "stored") == 0;
        options.lzx = stored ? lit::LzxMode::Stored : lit::LzxMode::Compressed;
        // The header holds 32 bits of seconds.
        if (settings_.sourceDateEpoch)
            options.timestamp = static_cast<std::uint32_t>(std::min<std::int64_t>(*settings_.sourceDateEpoch, 0xFFFFFFFF));
        log_.Add(std::string("Encoder: Kestrune's own LIT writer, ") +
                 (stored ? "uncompressed (stored) LZX blocks." : "LZX-compressed."));
        // Removes any leftover temporary file before writing and again afterwards, so no temporary
        // file remains whether encoding fails or the rename has moved it.
        std::remove(temp_.c_str());
        const auto encodeStart = Clock::now();
        const lit::LitBookResult result = lit::WriteLitBook(packagePath_, temp_, options);
        encodeSeconds_ = SecondsSince(encodeStart);
        if (!result.ok)
            Fail("ENCODER", kExitEncoder, result.file + ": The book could not be encoded: " + result.message);
        else
            PlaceBook();
        std::remove(temp_.c_str());
    }

    void EncodeWithCalibre() {
        const EncoderLookup encoder = FindEncoder(settings_.encoderOverride, settings_.searchPath);
        if (encoder.path.empty()) {
            Fail("ENCODER_MISSING", kExitEncoderMissing, encoder.problem);
            return;
        }
        std::remove(temp_.c_str());
        // Takes the book's metadata from check_, so CheckThePackage must run first.
        const std::vector<std::string> encoderArgs = EncoderArguments(packagePath_, temp_, check_.metadata);
        const int timeout = EncoderTimeoutSeconds(settings_.timeoutSetting);
        log_.Add("Encoder: " + CommandText(encoder.path, encoderArgs));

        const auto encodeStart = Clock::now();
        // Adds QT_QPA_PLATFORM=offscreen to the encoder's environment, so a Qt-based encoder needs
        // no display.
        const ProcessResult run = RunProcess(encoder.path, encoderArgs, {"QT_QPA_PLATFORM=offscreen"}, timeout);
        encodeSeconds_ = SecondsSince(encodeStart);

        if (!run.started) {
            Fail("ENCODER", kExitEncoder,
                 "The encoder " + Quoted(encoder.path) + " could not be started: " + run.startProblem +
                     ". Reinstall calibre, or set KESTRUNE_EBOOK_CONVERT to a working ebook-convert.");
        } else if (run.timedOut) {
            Fail("ENCODER_TIMEOUT", kExitEncoderTimeout,
                 "The encoder did not finish within " + std::to_string(timeout) +
                     " seconds and was stopped. For a very large book set KESTRUNE_ENCODER_TIMEOUT to "
                     "a larger number of seconds.");
        } else if (run.signalled || run.exitCode != 0) {
            Fail("ENCODER", kExitEncoder,
                 std::string("The encoder failed (") + (run.signalled ? "stopped by signal " : "exit code ") +
                     std::to_string(run.exitCode) +
                     "). Its output below says why; correct the package or its documents and compile "
                     "again.");
        } else {
            PlaceBook();
        }
        std::remove(temp_.c_str());
        // The output is logged only when the process started, including after a success.
        if (run.started) log_.Add(OutputEntry(run.output));
    }

    // The encoded book replaces the earlier one only when it came out whole.
    void PlaceBook() {
        // A missing, empty, or wrongly headed temporary file means no book. Otherwise rename
        // replaces the earlier book in one step.
        if (SizeOf(temp_) <= 0 || !StartsWithLitMagic(temp_))
            Fail("OUTPUT", kExitOutput, "The encoder ended without writing the book " + Quoted(outputPath_) + ".");
        else if (std::rename(temp_.c_str(), outputPath_.c_str()) != 0)
            Fail("OUTPUT", kExitOutput,
                 "The book could not be saved as " + Quoted(outputPath_) + ": " + std::strerror(errno) + ".");
    }

    std::string Summary() const {
        std::string summary = "Summary: " + Plural(check_.documents, "document", "documents") + ", " +
                              Plural(check_.pictures, "picture", "pictures") + ", " +
                              Plural(check_.styleSheets, "style sheet", "style sheets") + "; " +
                              Plural(check_.ErrorCount() + (exitCode_ != kExitNone && exitCode_ != kExitPackage),
                                     "error", "errors") +
                              ", " + Plural(check_.WarningCount(), "warning", "warnings") + "; ";
        if (exitCode_ == kExitNone)
            summary += "book " + Quoted(outputPath_) + " (" + std::to_string(SizeOf(outputPath_)) + " bytes)";
        else
            summary += "no book was made";
        summary += std::string("; encoder ") + (useCalibre_ ? "calibre ebook-convert" : "Kestrune LIT writer") +
                   ", checks " + Seconds(checkSeconds_) + " s, encoding " + Seconds(encodeSeconds_) + " s, " +
                   Seconds(SecondsSince(started_)) + " seconds in all.";
        return summary;
    }

    // The log's text is handed back even when writing the file fails; kExitLog then takes the
    // place of the run's own exit code.
    int WriteLog(std::string* logText) {
        const std::string text = log_.Text();
        if (logText) *logText = text;
        std::string reason;
        if (!WriteFileAtomically(settings_.logFolder + kLogFileName, text, &reason)) {
            std::fprintf(stderr, "Kestrune: the log %s could not be written: %s\n",
                         (settings_.logFolder + kLogFileName).c_str(), reason.c_str());
            return kExitLog;
        }
        return exitCode_;
    }

    const CompileSettings& settings_;
    const bool useCalibre_;
    // Set at construction, so "seconds in all" counts from the creation of the CompileRun.
    const Clock::time_point started_ = Clock::now();
    CompilerLog log_;
    int exitCode_ = kExitNone;
    std::string packagePath_, folder_, outputPath_, temp_;
    PackageCheck check_;
    double checkSeconds_ = 0, encodeSeconds_ = 0;
};

}  // namespace

int Compile(const std::vector<std::string>& args, const CompileSettings& settings, std::string* logText) {
    return CompileRun(settings).Run(args, logText);
}

}  // namespace quillory::kestrune
