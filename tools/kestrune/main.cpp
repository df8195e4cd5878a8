// Kestrune: the package compiler. Checks an Open eBook package and encodes it as a .lit
// book beside it; leaves its verdict in Kestrune.log beside this executable.
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Compile.h"
#include "lit/LitUnpack.h"
#include "platform/Clock.h"

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The folder of the running executable, from the kernel's record of it (never the
// current directory).
std::string ExecutableFolder(const char* argv0) {
    char buf[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n > 0) return FolderOf(std::string(buf, static_cast<std::size_t>(n)));
    if (argv0 && std::string(argv0).find('/') != std::string::npos) {
        char resolved[PATH_MAX + 1];
        if (::realpath(argv0, resolved)) return FolderOf(resolved);
    }
    return {};
}

std::string CurrentFolder() {
    char buf[PATH_MAX + 1];
    if (!::getcwd(buf, sizeof buf)) return "/";
    std::string dir = buf;
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quillory::kestrune;
    // Kestrune --unpack BOOK.lit FOLDER: the book back as a package; no log.
    if (argc > 1 && std::string(argv[1]) == "--unpack") {
        if (argc != 4) {
            std::fprintf(stderr, "Usage: Kestrune --unpack BOOK.lit FOLDER\n");
            return kExitUsage;
        }
        const lit::UnpackResult result = lit::UnpackLitBook(argv[2], argv[3]);
        std::fprintf(result.ok ? stdout : stderr, "%s\n", result.message.c_str());
        return result.ok ? kExitNone : kExitOutput;
    }
    CompileSettings settings;
    settings.logFolder = ExecutableFolder(argc > 0 ? argv[0] : nullptr);
    if (settings.logFolder.empty()) {
        std::fprintf(stderr, "Kestrune: the folder of this program cannot be found; no log is written.\n");
        return kExitLog;
    }
    settings.currentFolder = CurrentFolder();
    settings.encoderOverride = std::getenv("KESTRUNE_EBOOK_CONVERT");
    settings.searchPath = std::getenv("PATH");
    settings.timeoutSetting = std::getenv("KESTRUNE_ENCODER_TIMEOUT");
    settings.encoderChoice = std::getenv("KESTRUNE_ENCODER");
    settings.lzxSetting = std::getenv("KESTRUNE_LZX");
    settings.sourceDateEpoch = quillory::SourceDateEpoch();

    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string log;
    const int code = Compile(args, settings, &log);
    std::fwrite(log.data(), 1, log.size(), stdout);
    return code;
}
