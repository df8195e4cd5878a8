// quillory-publish: answers its questions (--help, --version, --list) at once, without
// loading Qt and the rest of the core, and hands every other request to
// quillory-publish-run beside it, in the same process (the same id for signals, the same
// standard streams and exit status).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CommandLine.h"

namespace {

// The folder of this program's real file (a link to it on the PATH is followed), with its "/".
std::string ProgramFolder(const char* argv0) {
    std::string self(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
    if (n > 0 && static_cast<std::size_t>(n) < self.size()) {
        self.resize(static_cast<std::size_t>(n));
    } else {
        self = argv0;
    }
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string("./") : self.substr(0, slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quillory::cli;
    {
        PublishRequest request;
        const std::vector<std::string> args(argv + 1, argv + argc);
        // Arguments that cannot be read are refused by the publication program, which
        // answers in JSON too when asked.
        if (ParseCommandLine(args, request).empty()) {
            int status = 0;
            if (AnswerQuestion(request, status)) return status;
        }
    }
    const std::string run = ProgramFolder(argv[0]) + "quillory-publish-run";
    execv(run.c_str(), argv);
    std::fprintf(stderr, "quillory-publish: %s could not be started: %s.\n", run.c_str(), std::strerror(errno));
    return 1;
}
