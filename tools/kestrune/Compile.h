#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory::kestrune {

// The name of the log the compiler leaves beside its executable.
inline constexpr const char* kLogFileName = "Kestrune.log";

// Exit codes, one per first-line code of the log.
enum ExitCode {
    kExitNone = 0,            // [ERROR_NONE]: the book was made
    kExitUsage = 1,           // [ERROR_USAGE]: no package file named
    kExitPackage = 2,         // [ERROR_PACKAGE]: the package has errors
    kExitEncoderMissing = 3,  // [ERROR_ENCODER_MISSING]
    kExitEncoder = 4,         // [ERROR_ENCODER]: the encoder failed or did not start
    kExitEncoderTimeout = 5,  // [ERROR_ENCODER_TIMEOUT]
    kExitOutput = 6,          // [ERROR_OUTPUT]: no book came out
    kExitLog = 7,             // the log could not be written
};

// What the compiler takes from its surroundings.
struct CompileSettings {
    std::string logFolder;           // ends with "/": the executable's folder
    std::string currentFolder;       // ends with "/": for a relative package path
    const char* encoderOverride = nullptr;  // KESTRUNE_EBOOK_CONVERT
    const char* searchPath = nullptr;       // PATH
    const char* timeoutSetting = nullptr;   // KESTRUNE_ENCODER_TIMEOUT
    const char* encoderChoice = nullptr;    // KESTRUNE_ENCODER: "calibre" runs ebook-convert
    const char* lzxSetting = nullptr;       // KESTRUNE_LZX: "stored" writes uncompressed blocks
    std::optional<std::int64_t> sourceDateEpoch;  // SOURCE_DATE_EPOCH: the book's time stamp
};

// Compiles the package named by args (joined with single blanks, so a path with blanks
// arrives whole whether or not it was quoted) into a .lit book beside it, with the
// compiler's own LIT writer or, when settings.encoderChoice is "calibre", with calibre's
// ebook-convert. The book is written under a temporary name and renamed over the
// earlier one only when it came out whole, so a failed run leaves the last good book
// as it was. Writes the
// log to settings.logFolder + "Kestrune.log" (replacing an earlier one) and answers the
// exit code. The log's text is also returned through logText when given.
int Compile(const std::vector<std::string>& args, const CompileSettings& settings, std::string* logText);

// The package path the arguments name: joined with single blanks.
std::string JoinArguments(const std::vector<std::string>& args);

}  // namespace quillory::kestrune
