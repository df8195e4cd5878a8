#pragma once
#include <string>
#include <vector>

#include "PackageCheck.h"

namespace quillory::kestrune {

// The program that writes the .lit book: calibre's ebook-convert, taken from the
// environment variable KESTRUNE_EBOOK_CONVERT when it is set, otherwise found on PATH.
struct EncoderLookup {
    std::string path;     // full path of an executable file; empty when none was found
    std::string problem;  // what is wrong when path is empty
};
EncoderLookup FindEncoder(const char* overridePath, const char* searchPath);

// The encoder's arguments after its own path: the package, the output, the options
// that keep the encoder from restructuring a book whose structure the package fixes,
// and the package's metadata wherever the encoder has an option for it. Every value
// goes in the "--option=value" form, so a value can never be read as another option.
std::vector<std::string> EncoderArguments(const std::string& packagePath, const std::string& outputPath,
                                          const PackageMetadata& metadata);

// A finished child process.
struct ProcessResult {
    bool started = false;
    std::string startProblem;  // why it did not start
    bool timedOut = false;
    bool signalled = false;
    int exitCode = -1;         // exit status, or the signal number when signalled
    std::string output;        // standard output and error together (the tail of long output)
};

// Runs program with args (no shell) and extraEnvironment ("NAME=value" lines that
// replace or add to this process's environment), in a process group of its own. After
// timeoutSeconds the whole group is stopped (TERM, then KILL after a grace period).
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnvironment, int timeoutSeconds);

// The encoder's time limit: KESTRUNE_ENCODER_TIMEOUT in seconds when it is a positive
// whole number, otherwise 30 minutes.
constexpr int kDefaultEncoderTimeoutSeconds = 30 * 60;
int EncoderTimeoutSeconds(const char* setting);

}  // namespace quillory::kestrune
