/*
 * Wraps std::filesystem and POSIX calls for the program's paths. Each path reaches the system
 * through ToNativePath, and names read from disk pass IsRepresentableNativeName before Utf8ToAnsi
 * converts them. Queries absorb errors and answer false, 0 or an empty string, while reads and
 * writes throw PlatformError naming the file. Whole-file replacement writes under a hidden name
 * from TemporaryBeside and renames it over the target. FolderReplacement stages several such
 * files, keeps the files they replace under second names, and in Commit renames the new files into
 * place, restoring the old ones if a rename fails.
 */
#include "platform/FileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/LargeMemory.h"
#include "platform/PlatformError.h"
#include "text/Encodings.h"
#include "text/StringList.h"

namespace fs = std::filesystem;

namespace quillory {

namespace {

fs::path Native(const std::string& path) { return fs::path(ToNativePath(path)); }

std::string SystemReason(int err) { return std::strerror(err); }

}  // namespace

std::string ToNativePath(const std::string& path) { return ReferencesToUtf8(path); }

bool IsRepresentableNativeName(const std::string& native) {
    if (!IsValidUtf8(native)) return false;
    // A reference beyond U+00FF written literally on disk would come back as the
    // character's name, another file.
    for (std::size_t i = native.find("&#"); i != std::string::npos; i = native.find("&#", i + 1)) {
        unsigned long cp = 0;
        std::size_t length = 0;
        if (NumericReferenceAt(native, i, cp, length) && cp > 0xFF) return false;
    }
    return true;
}

std::string FromNativePath(const std::string& native) {
    // The message shows the name through Utf8ToAnsi when it is valid UTF-8, and through
    // Windows1252ToAnsi otherwise.
    if (!IsRepresentableNativeName(native))
        throw PlatformError("The name \"" + (IsValidUtf8(native) ? Utf8ToAnsi(native) : Windows1252ToAnsi(native)) +
                            "\" cannot be read as the name of a file. Please rename it.");
    return Utf8ToAnsi(native);
}

std::size_t LongestNativeComponent(const std::string& path) {
    const std::string native = ToNativePath(path);
    std::size_t longest = 0, start = 0;
    // The loop runs once past the last slash, so "a/bc/" yields "a", "bc" and an empty component,
    // and answers 2.
    while (start <= native.size()) {
        std::size_t slash = native.find('/', start);
        if (slash == std::string::npos) slash = native.size();
        longest = std::max(longest, slash - start);
        start = slash + 1;
    }
    return longest;
}

std::size_t MaxNameLength(const std::string& folder) {
    const std::string native = ToNativePath(folder.empty() ? std::string(".") : folder);
    errno = 0;
    const long max = pathconf(native.c_str(), _PC_NAME_MAX);
    // pathconf answers -1 both on error and when there is no limit; in either case 255 is used.
    return max > 0 ? static_cast<std::size_t>(max) : 255;
}

std::string RealPath(const std::string& path) {
    std::error_code ec;
    const fs::path real = fs::canonical(Native(path), ec);
    // canonical needs the path to exist and resolves every link; a failure or an unrepresentable
    // result gives an empty string.
    if (ec || !IsRepresentableNativeName(real.string())) return {};
    return Utf8ToAnsi(real.string());
}

namespace {

// Does real (resolved) lie below realFolder (resolved), compared by whole components?
bool ResolvedInside(const fs::path& real, const fs::path& realFolder) {
    auto p = real.begin();
    for (auto f = realFolder.begin(); f != realFolder.end(); ++f) {
        if (f->empty()) continue;  // the empty last component of a folder ending with "/"
        if (p == real.end() || *p != *f) return false;
        ++p;
    }
    // Something must remain after the folder's components, so a folder is not inside itself.
    // Comparing whole components keeps /a/bc/x out of /a/b.
    return p != real.end();
}

}  // namespace

bool LiesInsideFolder(const std::string& path, const std::string& folder) {
    std::error_code ec;
    const fs::path real = fs::canonical(Native(path), ec);
    if (ec) return false;
    const fs::path realFolder = fs::canonical(Native(folder.empty() ? std::string(".") : folder), ec);
    if (ec) return false;
    return ResolvedInside(real, realFolder);
}

// real_ stays empty when the folder cannot be resolved, and Holds then refuses every name. An
// empty folder stands for the current one.
FolderBounds::FolderBounds(const std::string& folder) : folder_(folder.empty() ? folder : IncludeTrailingSlash(folder)) {
    std::error_code ec;
    const fs::path real = fs::canonical(Native(folder.empty() ? std::string(".") : folder), ec);
    if (!ec) real_ = real.string();
}

PlainSteps WalkPlainSteps(std::string& walked, std::string_view name, bool* isFolder) {
    // walked must already be resolved. Steps are appended to it in place, so after an early return
    // it ends at the step that stopped the walk.
    if (walked.empty()) return PlainSteps::NotPlain;
    struct stat st {};
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string_view::npos) slash = name.size();
        const std::string_view step = name.substr(start, slash - start);
        // Empty steps (a leading, doubled or trailing slash, or an empty name), "." and ".."
        // answer NotPlain.
        if (step.empty() || step == "." || step == "..") return PlainSteps::NotPlain;
        if (walked.back() != '/') walked += '/';
        walked.append(step);
        // lstat does not follow links, so a link at any step is seen as a link. For example, real_
        // "/src" with "img/a.png" checks "/src/img" and then "/src/img/a.png".
        if (::lstat(walked.c_str(), &st) != 0) return PlainSteps::Missing;
        if (S_ISLNK(st.st_mode)) return PlainSteps::NotPlain;
        start = slash + 1;
    }
    // isFolder describes only the last step and is set only on Walked.
    if (isFolder) *isFolder = S_ISDIR(st.st_mode);
    return PlainSteps::Walked;
}

bool FolderBounds::Holds(const std::string& name) const {
    if (real_.empty()) return false;
    // Plain steps below an already resolved folder resolve to themselves when none of
    // them is a symbolic link: the path is its own real path, inside the folder.
    const std::string native = ToNativePath(name);
    // A name holding a NUL byte cannot go to lstat, so it goes straight to full resolution.
    if (native.find('\0') == std::string::npos) {
        std::string walked = real_;
        switch (WalkPlainSteps(walked, native)) {
            case PlainSteps::Walked: return true;
            case PlainSteps::Missing: return false;  // it cannot be resolved
            case PlainSteps::NotPlain: break;
        }
    }
    std::error_code ec;
    // The fallback resolves the folder as written plus the name and requires the result to lie
    // below real_; a missing file fails canonical and is refused.
    const fs::path real = fs::canonical(Native(folder_ + name), ec);
    return !ec && ResolvedInside(real, fs::path(real_));
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(Native(path), ec);
}

bool DirectoryExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(Native(path), ec);
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(Native(path), ec);
}

bool CreateFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(Native(path), ec);
    // Success is judged by the folder existing afterwards, so a folder that already existed counts
    // as created.
    return DirectoryExists(path);
}

bool RemoveFolder(const std::string& path) {
    std::error_code ec;
    if (!DirectoryExists(path)) return false;
    // fs::remove deletes only an empty directory, so a folder with content answers false.
    return fs::remove(Native(path), ec) && !ec;
}

namespace {

// A short hidden name beside the target (the folder listing skips it), under which a file
// grows until it is whole and takes the target's name.
fs::path TemporaryBeside(const fs::path& target) {
    // The process id and a counter shared across threads keep names distinct between concurrent
    // callers and runs. The file sits in the target's own folder, so the final rename stays on one
    // file system, and its leading dot hides it from ListFiles.
    static std::atomic<unsigned> counter{0};
    static const std::string process = std::to_string(getpid());
    return target.parent_path() / (".quillory-" + process + "-" + std::to_string(counter.fetch_add(1)) + ".part");
}

}  // namespace

bool CopyFileReplacing(const std::string& source, const std::string& target) {
    std::error_code ec;
    const fs::path s = Native(source), t = Native(target);
    // One look at each: the same file under two names stays as it is; only an ordinary
    // file is copied.
    struct stat sourceStat {}, targetStat {};
    if (::stat(s.c_str(), &sourceStat) != 0) return false;
    // stat follows links, so a link and its file count as one file, which is left alone rather
    // than copied onto itself.
    if (::stat(t.c_str(), &targetStat) == 0 && targetStat.st_dev == sourceStat.st_dev &&
        targetStat.st_ino == sourceStat.st_ino)
        return true;
    if (!S_ISREG(sourceStat.st_mode)) return false;
    const fs::path temp = TemporaryBeside(t);
    // The copy grows under the temporary name, and only the rename touches the target, so the
    // target is either the old file or the whole new one. On any error the temporary file is
    // removed.
    fs::copy_file(s, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temp, t, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    return true;
}

bool DeleteFileAt(const std::string& path) {
    std::error_code ec;
    // FileExists refuses folders, but a link to an ordinary file passes it, and fs::remove then
    // deletes the link itself.
    if (!FileExists(path)) return false;
    return fs::remove(Native(path), ec) && !ec;
}

bool RenameFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(Native(from), Native(to), ec);
    return !ec;
}

std::size_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(Native(path), ec);
    return ec ? 0 : static_cast<std::size_t>(n);
}

bool MatchesMask(const std::string& name, const std::string& mask) {
    // An empty mask, "*" and "*.*" match every name, including names without a dot.
    if (mask.empty() || mask == "*.*" || mask == "*") return true;
    // Glob with * and ?, ASCII case ignored.
    std::size_t n = 0, m = 0, starM = std::string::npos, starN = 0;
    const auto eq = [](char a, char b) { return SameText(std::string_view(&a, 1), std::string_view(&b, 1)); };
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || eq(mask[m], name[n]))) {
            ++n, ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++, starN = n;
        } else if (starM != std::string::npos) {
            // On a mismatch the scan returns to the last "*" and lets it swallow one more byte.
            // For example, "a.htm" against "*.htm" fails at "a" versus ".", retries with the star
            // covering "a", then matches ".htm".
            m = starM + 1, n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // Trailing stars match nothing, so "a*" accepts "a".
    return m == mask.size();
}

bool IsHiddenName(const std::string& name) { return !name.empty() && name[0] == '.'; }

std::vector<std::string> ListFiles(const std::string& folder, std::vector<std::string>* refused) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(Native(folder), ec), end;
    if (ec) return names;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code sec;
        // An entry's is_regular_file follows links, so links to ordinary files are listed and
        // folders are not; a failed check skips the entry.
        if (!it->is_regular_file(sec)) continue;
        const std::string native = it->path().filename().string();
        // Hidden names are skipped, which includes the temporary files made here.
        if (native.empty() || IsHiddenName(native)) continue;
        if (!IsRepresentableNativeName(native)) {
            // Unrepresentable names are handed back in native form when the caller asks for them,
            // and are never listed.
            if (refused) refused->push_back(native);
            continue;
        }
        names.push_back(Utf8ToAnsi(native));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return CollateLess(a, b); });
    return names;
}

std::string CurrentDirectory() {
    std::error_code ec;
    const auto p = fs::current_path(ec);
    if (ec) return {};
    return IncludeTrailingSlash(FromNativePath(p.string()));
}

bool SetCurrentDirectory(const std::string& path) {
    std::error_code ec;
    fs::current_path(Native(path), ec);
    return !ec;
}

std::string ReadFileBytes(const std::string& path) { return ReadFileStart(path, std::string::npos); }

std::string ReadFileStart(const std::string& path, std::size_t maxBytes, bool* cut) {
    // ReadFileBytes passes std::string::npos as maxBytes, which reads to the end of the file.
    std::FILE* f = std::fopen(ToNativePath(path).c_str(), "rb");
    if (!f) throw PlatformError("Cannot open file \"" + path + "\". " + SystemReason(errno));
    // The file's size is only a guess at what it holds (it may grow, or be no plain
    // file): the room for it is made once, and read until the file ends.
    struct stat st {};
    const bool sized = ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    std::string data;
    // The first reservation is capped at maxBytes. A file that is not regular, or whose size fstat
    // cannot tell, starts at 64 KiB.
    ReserveLargeText(data, std::min(sized ? static_cast<std::size_t>(st.st_size) + 1 : 65536, maxBytes));
    // Read in pieces through a small buffer and appended: making room in the string with
    // resize would first fill all of it with zeros, a pass over the whole file's size.
    char piece[65536];
    while (data.size() < maxBytes) {
        const std::size_t want = std::min(sizeof piece, maxBytes - data.size());
        const std::size_t got = std::fread(piece, 1, want, f);
        // Capacity at least doubles whenever it runs out, so growing past the guessed size stays
        // amortised linear.
        if (data.size() + got > data.capacity())
            ReserveLargeText(data, std::max(data.size() + got, 2 * data.capacity()));
        data.append(piece, got);
        // A short read means end of file or an error; ferror below tells which.
        if (got < want) break;
    }
    // One byte more tells whether anything was left unread.
    const bool more = data.size() >= maxBytes && std::fgetc(f) != EOF;
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw PlatformError("Cannot read file \"" + path + "\".");
    if (cut) *cut = more;
    return data;
}

namespace {

// Writes the pieces into the file at native, naming shown in the error it throws.
void WriteNativeParts(const fs::path& native, std::initializer_list<std::string_view> parts, const std::string& shown) {
    // "wb" truncates an existing file first, so a later failure leaves it partly written; the
    // replacing writers therefore write to a temporary name.
    std::FILE* f = std::fopen(native.c_str(), "wb");
    if (!f) throw PlatformError("Cannot create file \"" + shown + "\". " + SystemReason(errno));
    bool complete = true;
    int err = 0;
    for (const std::string_view part : parts) {
        if (part.empty()) continue;
        if (std::fwrite(part.data(), 1, part.size(), f) != part.size()) {
            complete = false;
            err = errno;
            break;
        }
    }
    // The first failing write keeps its errno, and a failing fclose is reported only when every
    // write succeeded, so the message names the first cause.
    if (std::fclose(f) != 0 && complete) {
        complete = false;
        err = errno;
    }
    if (!complete) throw PlatformError("Cannot write file \"" + shown + "\". " + SystemReason(err));
}

}  // namespace

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    WriteFileParts(path, {std::string_view(bytes)});
}

void WriteFileParts(const std::string& path, std::initializer_list<std::string_view> parts) {
    WriteNativeParts(Native(path), parts, path);
}

namespace {

// The whole-file write under a hidden name, renamed when whole; shown names the file in
// a message.
void ReplaceNativeFile(const fs::path& target, const std::string& bytes, const std::string& shown) {
    const fs::path temp = TemporaryBeside(target);
    std::error_code ec;
    try {
        // A failed write removes the partial temporary file and rethrows the same error, so the
        // target is touched only by the rename.
        WriteNativeParts(temp, {std::string_view(bytes)}, shown);
    } catch (const PlatformError&) {
        fs::remove(temp, ec);
        throw;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        const std::string reason = ec.message();
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw PlatformError("Cannot replace the file \"" + shown + "\". " + reason);
    }
}

}  // namespace

void WriteFileReplacing(const std::string& path, const std::string& bytes) {
    ReplaceNativeFile(Native(path), bytes, path);
}

void WriteNativeFileReplacing(const std::string& nativePath, const std::string& bytes) {
    ReplaceNativeFile(fs::path(nativePath), bytes, nativePath);
}

// One staged file: kept is empty when nothing was at target or after a rollback restored it, and
// placed tells whether staged has been renamed to target.
struct FolderReplacement::Entry {
    std::string name;
    fs::path staged;   // the new file under its hidden name
    fs::path target;
    fs::path kept;     // the file it replaces, under a hidden name while Commit runs
    bool placed = false;
};

FolderReplacement::FolderReplacement(std::string folder) : folder_(std::move(folder)) {}

// Destroying the object without a successful Commit removes whatever was staged.
FolderReplacement::~FolderReplacement() { Discard(); }

// Removes staged files that never reached their target and every kept backup, then forgets the
// entries. It must not throw, since the destructor calls it.
void FolderReplacement::Discard() noexcept {
    std::error_code ignored;
    for (const Entry& entry : entries_) {
        if (!entry.placed) fs::remove(entry.staged, ignored);
        if (!entry.kept.empty()) fs::remove(entry.kept, ignored);
    }
    entries_.clear();
}

void FolderReplacement::AddCopy(const std::string& source, const std::string& name, const std::string& what) {
    // Names are appended to folder_ as they stand, so the folder must end with "/"; only the
    // message drops trailing slashes.
    Entry entry{name, {}, Native(folder_ + name), {}, false};
    entry.staged = TemporaryBeside(entry.target);
    std::string shownFolder = folder_;
    while (shownFolder.size() > 1 && shownFolder.back() == '/') shownFolder.pop_back();
    std::error_code ec;
    // A source that is not an ordinary file after following links is reported like a missing one,
    // with what naming the kind of file.
    if (fs::is_regular_file(Native(source), ec))
        fs::copy_file(Native(source), entry.staged, fs::copy_options::overwrite_existing, ec);
    else
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    if (ec) {
        std::error_code ignored;
        fs::remove(entry.staged, ignored);
        throw PlatformError(what + " \"" + name + "\" could not be copied to the folder \"" + shownFolder + "\".");
    }
    entries_.push_back(std::move(entry));
}

void FolderReplacement::AddShared(const std::string& source, const std::string& name, const std::string& what) {
    // A link to a symbolic link would be the link, not the file a copy takes.
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(Native(source), ec))) return AddCopy(source, name, what);
    Entry entry{name, {}, Native(folder_ + name), {}, false};
    entry.staged = TemporaryBeside(entry.target);
    // A hard-linked stage shares its data with the source, so a later in-place write to either
    // file shows in the other.
    fs::create_hard_link(Native(source), entry.staged, ec);
    if (ec) {  // another file system, or one without hard links
        std::error_code ignored;
        fs::remove(entry.staged, ignored);
        return AddCopy(source, name, what);
    }
    entries_.push_back(std::move(entry));
}

void FolderReplacement::AddBytes(const std::string& name, const std::string& bytes) {
    Entry entry{name, {}, Native(folder_ + name), {}, false};
    entry.staged = TemporaryBeside(entry.target);
    try {
        WriteNativeParts(entry.staged, {std::string_view(bytes)}, folder_ + name);
    } catch (const PlatformError&) {
        std::error_code ignored;
        fs::remove(entry.staged, ignored);
        throw;
    }
    entries_.push_back(std::move(entry));
}

void FolderReplacement::Commit() {
    std::error_code ec;
    // What is replaced stays reachable under a second name (a hard link costs no room)
    // until every new file has its place.
    for (Entry& entry : entries_) {
        // A target with nothing there needs no backup; its kept stays empty, which the rollback
        // reads as "remove the new file".
        if (!fs::exists(fs::symlink_status(entry.target, ec))) continue;
        entry.kept = TemporaryBeside(entry.target);
        fs::create_hard_link(entry.target, entry.kept, ec);
        if (ec) {  // a file system without hard links: a copy
            std::error_code ignored;
            fs::remove(entry.kept, ignored);
            fs::copy_file(entry.target, entry.kept, fs::copy_options::overwrite_existing, ec);
        }
        if (ec) {
            std::error_code ignored;
            fs::remove(entry.kept, ignored);
            entry.kept.clear();
            // This failure happens before any rename, so the folder is unchanged and Discard later
            // removes the staged files.
            throw PlatformError("The file \"" + folder_ + entry.name + "\" could not be replaced. " + ec.message() + ".");
        }
    }
    for (Entry& entry : entries_) {
        fs::rename(entry.staged, entry.target, ec);
        if (!ec) {
            entry.placed = true;
            continue;
        }
        const std::string reason = ec.message();
        std::error_code ignored;
        // The rollback gives each placed entry its old file back from kept, or removes it when
        // there was none. Entries not yet placed keep their staged files for Discard.
        for (Entry& done : entries_) {
            if (!done.placed) continue;
            if (done.kept.empty())
                fs::remove(done.target, ignored);
            else
                fs::rename(done.kept, done.target, ignored);
            done.placed = false;
            done.kept.clear();
            fs::remove(done.staged, ignored);
        }
        throw PlatformError("The file \"" + folder_ + entry.name + "\" could not be replaced. " + reason + ".");
    }
    for (Entry& entry : entries_) entry.placed = true;
    // With every entry placed, Discard only removes the kept backups and clears the list, so the
    // object can stage again.
    Discard();
}

std::string ExtractFilePath(const std::string& path) {
    const std::size_t p = path.find_last_of('/');
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& path) {
    const std::size_t p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ChangeFileExt(const std::string& name, const std::string& ext) {
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    // A dot inside a folder name does not count: "a/b.c/d" with ".x" gives "a/b.c/d.x". A leading
    // dot does count, so ".x" with ".y" gives ".y".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ext;
    return name.substr(0, dot) + ext;
}

std::string IncludeTrailingSlash(const std::string& folder) {
    if (!folder.empty() && folder.back() == '/') return folder;
    return folder + "/";
}

std::string ExecutableFolder() {
    std::error_code ec;
    // /proc/self/exe is read as a link to the running program; when it cannot be read, the current
    // folder is answered instead.
    const auto p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return CurrentDirectory();
    return IncludeTrailingSlash(FromNativePath(p.parent_path().string()));
}

}  // namespace quillory
