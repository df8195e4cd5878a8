/*
 * Finds and runs the external ebook-convert encoder. FindEncoder takes the program from an
 * override or searches PATH, EncoderArguments builds its command line from the package metadata,
 * and EncoderTimeoutSeconds reads the time limit. RunProcess starts the program in its own process
 * group, with stdin from /dev/null and stdout and stderr sharing one pipe. It collects output
 * until the program exits or the deadline passes, then kills the whole group before reaping the
 * leader.
 */
#include "Encoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace quillory::kestrune {

namespace {

// Output is cut to its last 256 KiB. While reading, it may grow to twice that before being cut, so
// trimming happens once per 256 KiB rather than after every read.
constexpr std::size_t kMaxKeptOutput = 256 * 1024;
// Time the group gets to exit after SIGTERM before the SIGKILL that follows anyway.
constexpr int kGraceMilliseconds = 3000;

// Needs a regular file that this process may execute, so a directory named ebook-convert on PATH
// does not count.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The separator goes only between parts: {"A","B"} with " & " gives "A & B".
std::string JoinWith(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
    return out;
}

using Clock = std::chrono::steady_clock;

}  // namespace

// A set, non-empty override is used alone, and if it is not executable there is no PATH search. An
// empty PATH entry means the current folder, so "/usr/bin:" tries /usr/bin/ebook-convert and then
// ./ebook-convert. A null PATH tries only ./ebook-convert.
EncoderLookup FindEncoder(const char* overridePath, const char* searchPath) {
    if (overridePath && *overridePath) {
        if (IsExecutableFile(overridePath)) return {overridePath, {}};
        return {{}, "KESTRUNE_EBOOK_CONVERT names \"" + std::string(overridePath) +
                        "\", which is not an executable file. Set it to the full path of calibre's "
                        "ebook-convert, or remove it to use the ebook-convert found on PATH."};
    }
    const std::string path = searchPath ? searchPath : "";
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = end > start ? path.substr(start, end - start) : std::string(".");
        std::string candidate = dir;
        candidate += "/ebook-convert";
        if (IsExecutableFile(candidate)) return {candidate, {}};
        start = end + 1;
    }
    return {{}, "The encoder ebook-convert was not found on PATH. Install calibre (Debian package "
                "calibre: apt-get install --no-install-recommends calibre), or set the environment "
                "variable KESTRUNE_EBOOK_CONVERT to the full path of ebook-convert."};
}

std::vector<std::string> EncoderArguments(const std::string& packagePath, const std::string& outputPath,
                                          const PackageMetadata& m) {
    std::vector<std::string> args = {packagePath, outputPath,
                                     // The package fixes chapters, breaks and sizes already.
                                     "--chapter=/", "--page-breaks-before=/", "--chapter-mark=none",
                                     "--disable-font-rescaling"};
    // Options whose value is empty are left out, so missing metadata is not passed as empty
    // strings.
    auto add = [&args](const char* option, const std::string& value) {
        if (!value.empty()) args.push_back(std::string(option) + "=" + value);
    };
    add("--title", m.title);
    add("--authors", JoinWith(m.authors, " & "));
    add("--author-sort", m.authorSort);
    add("--language", m.language);
    add("--publisher", m.publisher);
    add("--pubdate", m.publicationDate);
    add("--tags", JoinWith(m.subjects, ", "));
    add("--comments", m.description);
    add("--isbn", m.isbn);
    add("--book-producer", m.bookProducer);
    add("--cover", m.coverFile);
    return args;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnvironment, int timeoutSeconds) {
    ProcessResult result;

    std::vector<std::string> env;
    // Copies the environment minus any variable, matched by the name before "=", that
    // extraEnvironment sets, then appends the extras, so each extra replaces a value instead of
    // duplicating it.
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& extra : extraEnvironment)
            replaced = replaced || extra.substr(0, extra.find('=')) == name;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());

    std::vector<char*> argv, envp;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // Both ends close on exec. The dup2 actions give the child copies on descriptors 1 and 2 that
    // stay open, so the read end reaches end of file only when the child's side is closed.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        result.startProblem = std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child resets these signals to their defaults instead of inheriting ignored states.
    // Process group 0 makes the child lead a new group whose id is its pid, which kill(-pid) then
    // addresses.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[1]);
    if (spawnError != 0) {
        ::close(fds[0]);
        result.startProblem = std::strerror(spawnError);
        return result;
    }
    result.started = true;

    // The deadline is counted from after the spawn.
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    auto remainingMs = [&deadline] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Each poll waits at most a second, so an exit is noticed even when the pipe stays open
        // without output.
        return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000));
    };
    bool pipeOpen = true;
    int status = 0;
    bool exited = false;
    char buffer[65536];
    while (!exited) {
        if (Clock::now() >= deadline) {
            result.timedOut = true;
            break;
        }
        if (pipeOpen) {
            pollfd p{fds[0], POLLIN, 0};
            const int ready = ::poll(&p, 1, remainingMs());
            if (ready > 0) {
                const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                if (n > 0) {
                    result.output.append(buffer, static_cast<std::size_t>(n));
                    if (result.output.size() > 2 * kMaxKeptOutput)
                        result.output.erase(0, result.output.size() - kMaxKeptOutput);
                } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                    pipeOpen = false;
                }
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Look without reaping, so the group id stays ours until the helpers are gone.
        siginfo_t info{};
        exited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                 info.si_pid == pid;
    }
    if (result.timedOut) {
        ::kill(-pid, SIGTERM);
        const auto grace = Clock::now() + std::chrono::milliseconds(kGraceMilliseconds);
        for (;;) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid)
                break;
            if (Clock::now() >= grace) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Helpers of the encoder that outlive it must not keep running on their own. The
    // leader is not reaped yet, so the group id cannot belong to anyone else.
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    // Whatever the process wrote last.
    if (pipeOpen) {
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // E.g. 300 KiB collected keeps only the last 256 KiB.
    if (result.output.size() > kMaxKeptOutput) result.output.erase(0, result.output.size() - kMaxKeptOutput);
    // A process killed after a timeout reports signalled, with the number of the signal that ended
    // it.
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signalled = true;
        result.exitCode = WTERMSIG(status);
    }
    return result;
}

// Accepts digits only; an unset, empty, non-digit, or zero setting gives the default. The value is
// capped at 604800 seconds (seven days) after each digit, so it cannot overflow: "90" gives 90,
// "12a" the default, and "999999" gives 604800.
int EncoderTimeoutSeconds(const char* setting) {
    if (!setting || !*setting) return kDefaultEncoderTimeoutSeconds;
    long value = 0;
    for (const char* c = setting; *c; ++c) {
        if (*c < '0' || *c > '9') return kDefaultEncoderTimeoutSeconds;
        value = value * 10 + (*c - '0');
        if (value > 7 * 24 * 3600) return 7 * 24 * 3600;
    }
    return value > 0 ? static_cast<int>(value) : kDefaultEncoderTimeoutSeconds;
}

}  // namespace quillory::kestrune
