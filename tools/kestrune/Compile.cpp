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

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", s);
    return buf;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

bool IsCalibreChoice(const char* choice) { return choice && std::strcmp(choice, "calibre") == 0; }

std::string Plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool StartsWithLitMagic(const std::string& path) {
    const std::string head = ReadFileHead(path, 8);
    return head.size() == 8 && std::memcmp(head.data(), kLitMagic, 8) == 0;
}

long long SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The command as a reader would type it, for the log.
std::string CommandText(const std::string& program, const std::vector<std::string>& args) {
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

std::string JoinArguments(const std::vector<std::string>& args) {
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) out += (i ? " " : "") + args[i];
    return out;
}

int Compile(const std::vector<std::string>& args, const CompileSettings& settings, std::string* logText) {
    const auto started = Clock::now();
    CompilerLog log;
    int exitCode = kExitNone;
    auto fail = [&](const char* code, int exit, const std::string& entry) {
        log.SetCode(code);
        exitCode = exit;
        log.Add("ERROR: " + entry);
    };

    std::string packagePath = JoinArguments(args);
    std::string outputPath;
    PackageCheck check;
    double checkSeconds = 0, encodeSeconds = 0;
    const bool useCalibre = IsCalibreChoice(settings.encoderChoice);

    if (packagePath.find_first_not_of(' ') == std::string::npos) {
        fail("USAGE", kExitUsage, "Kestrune: no package file was given. Usage: Kestrune <package file>");
    } else {
        if (packagePath[0] != '/') packagePath = settings.currentFolder + packagePath;
        log.Add(std::string(kVersion) + " compiling " + Quoted(packagePath) + ".");
        const std::size_t slash = packagePath.rfind('/');
        const std::string folder = packagePath.substr(0, slash + 1);
        const std::string name = packagePath.substr(slash + 1);
        // The book is named as the wizard names it when it takes in a package: the
        // package file's name without its last four characters (".opf").
        const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
        outputPath = folder + stem + ".lit";

        if (stem.empty()) {
            fail("PACKAGE", kExitPackage,
                 name + ": the package file's name must be longer than its four-character extension (.opf).");
        } else if (outputPath == packagePath) {
            fail("PACKAGE", kExitPackage, name + ": the package file must not have the extension .lit.");
        } else {
            // A book left by an earlier run stays as it is until a whole new one replaces it.
            const auto checkStart = Clock::now();
            check = CheckPackage(packagePath);
            checkSeconds = SecondsSince(checkStart);
            for (const Problem& p : check.problems) log.Add(p);
            if (check.ErrorCount() > 0) {
                log.SetCode("PACKAGE");
                exitCode = kExitPackage;
            }
        }

        // Short, so that it fits wherever the book's own name fits.
        const std::string temp = folder + ".kestrune-" + std::to_string(getpid()) + ".lit";
        auto placeBook = [&] {
            if (std::rename(temp.c_str(), outputPath.c_str()) != 0)
                fail("OUTPUT", kExitOutput,
                     "The book could not be saved as " + Quoted(outputPath) + ": " + std::strerror(errno) + ".");
        };
        if (exitCode == kExitNone && !useCalibre) {
            lit::LitBookOptions options;
            const bool stored = settings.lzxSetting && std::strcmp(settings.lzxSetting, "stored") == 0;
            options.lzx = stored ? lit::LzxMode::Stored : lit::LzxMode::Compressed;
            // The header holds 32 bits of seconds.
            if (settings.sourceDateEpoch)
                options.timestamp = static_cast<std::uint32_t>(std::min<std::int64_t>(*settings.sourceDateEpoch, 0xFFFFFFFF));
            log.Add(std::string("Encoder: Kestrune's own LIT writer, ") +
                    (stored ? "uncompressed (stored) LZX blocks." : "LZX-compressed."));
            std::remove(temp.c_str());
            const auto encodeStart = Clock::now();
            const lit::LitBookResult result = lit::WriteLitBook(packagePath, temp, options);
            encodeSeconds = SecondsSince(encodeStart);
            if (!result.ok) {
                fail("ENCODER", kExitEncoder,
                     result.file + ": The book could not be encoded: " + result.message);
            } else if (SizeOf(temp) <= 0 || !StartsWithLitMagic(temp)) {
                fail("OUTPUT", kExitOutput, "The encoder ended without writing the book " + Quoted(outputPath) + ".");
            } else {
                placeBook();
            }
            std::remove(temp.c_str());
        } else if (exitCode == kExitNone) {
            const EncoderLookup encoder = FindEncoder(settings.encoderOverride, settings.searchPath);
            if (encoder.path.empty()) {
                fail("ENCODER_MISSING", kExitEncoderMissing, encoder.problem);
            } else {
                std::remove(temp.c_str());
                const std::vector<std::string> encoderArgs = EncoderArguments(packagePath, temp, check.metadata);
                const int timeout = EncoderTimeoutSeconds(settings.timeoutSetting);
                log.Add("Encoder: " + CommandText(encoder.path, encoderArgs));

                const auto encodeStart = Clock::now();
                const ProcessResult run =
                    RunProcess(encoder.path, encoderArgs, {"QT_QPA_PLATFORM=offscreen"}, timeout);
                encodeSeconds = SecondsSince(encodeStart);

                if (!run.started) {
                    fail("ENCODER", kExitEncoder,
                         "The encoder " + Quoted(encoder.path) + " could not be started: " + run.startProblem +
                             ". Reinstall calibre, or set KESTRUNE_EBOOK_CONVERT to a working ebook-convert.");
                } else if (run.timedOut) {
                    fail("ENCODER_TIMEOUT", kExitEncoderTimeout,
                         "The encoder did not finish within " + std::to_string(timeout) +
                             " seconds and was stopped. For a very large book set KESTRUNE_ENCODER_TIMEOUT to "
                             "a larger number of seconds.");
                } else if (run.signalled || run.exitCode != 0) {
                    fail("ENCODER", kExitEncoder,
                         std::string("The encoder failed (") +
                             (run.signalled ? "stopped by signal " : "exit code ") + std::to_string(run.exitCode) +
                             "). Its output below says why; correct the package or its documents and compile "
                             "again.");
                } else if (SizeOf(temp) <= 0 || !StartsWithLitMagic(temp)) {
                    fail("OUTPUT", kExitOutput,
                         "The encoder ended without writing the book " + Quoted(outputPath) + ".");
                } else {
                    placeBook();
                }
                std::remove(temp.c_str());
                if (run.started) log.Add(OutputEntry(run.output));
            }
        }
    }

    std::string summary = "Summary: " + Plural(check.documents, "document", "documents") + ", " +
                          Plural(check.pictures, "picture", "pictures") + ", " +
                          Plural(check.styleSheets, "style sheet", "style sheets") + "; " +
                          Plural(check.ErrorCount() + (exitCode != kExitNone && exitCode != kExitPackage), "error",
                                 "errors") +
                          ", " + Plural(check.WarningCount(), "warning", "warnings") + "; ";
    if (exitCode == kExitNone)
        summary += "book " + Quoted(outputPath) + " (" + std::to_string(SizeOf(outputPath)) + " bytes)";
    else
        summary += "no book was made";
    summary += std::string("; encoder ") + (useCalibre ? "calibre ebook-convert" : "Kestrune LIT writer") + ", checks " + Seconds(checkSeconds) + " s, encoding " + Seconds(encodeSeconds) + " s, " +
               Seconds(SecondsSince(started)) + " seconds in all.";
    log.Add(summary);

    const std::string text = log.Text();
    if (logText) *logText = text;
    std::string reason;
    if (!WriteFileAtomically(settings.logFolder + kLogFileName, text, &reason)) {
        std::fprintf(stderr, "Kestrune: the log %s could not be written: %s\n",
                     (settings.logFolder + kLogFileName).c_str(), reason.c_str());
        return kExitLog;
    }
    return exitCode;
}

}  // namespace quillory::kestrune
