#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The file layer. Paths are 8-bit texts (bytes are U+0000-U+00FF, a character beyond
// U+00FF held as the reference "&#N;"); the layer maps them to the file system's UTF-8
// names and back, so that on disk a name carries its real characters. A name on disk
// that cannot be mapped (not UTF-8, or holding such a reference literally, which would
// come back as another name) is refused with a PlatformError naming it, never mangled.
// Folders end with "/".

// 8-bit path to the file system's (UTF-8) name: "&#322;" becomes "ł".
std::string ToNativePath(const std::string& path);
// File system name to 8-bit path: "ł" becomes "&#322;". Throws PlatformError when
// the name cannot be mapped (see above).
std::string FromNativePath(const std::string& native);
// Same test without throwing.
bool IsRepresentableNativeName(const std::string& native);
// The length in bytes of the longest component of path as the file system stores it.
std::size_t LongestNativeComponent(const std::string& path);
// The longest component (in bytes) the file system takes in folder (NAME_MAX).
std::size_t MaxNameLength(const std::string& folder);

// Where path really lies, every symbolic link on the way followed: a file layer path, or
// empty when it cannot be resolved or named.
std::string RealPath(const std::string& path);
// Does the file at path, its symbolic links followed, lie inside folder (resolved the
// same way)? Compared by whole components: "/books/a-private/x" is not inside
// "/books/a". False when either cannot be resolved.
bool LiesInsideFolder(const std::string& path, const std::string& folder);

// A folder resolved once, asked about many files in it: Holds(name) answers what
// LiesInsideFolder(folder + name, folder) answers (folder ending with "/"), without
// resolving the folder again. A name of plain steps ("a.css", "images/map.png") none of
// which is a symbolic link lies where it is written, so one look at each step tells;
// anything else (a link on the way, ".", "..", an empty step) is resolved in full.
class FolderBounds {
public:
    explicit FolderBounds(const std::string& folder);
    bool Holds(const std::string& name) const;

private:
    std::string folder_;  // as given, ending with "/" unless empty (the current folder)
    std::string real_;    // where it really lies (the file system's form); empty when it cannot be resolved
};

// The look at each step behind FolderBounds, in the file system's own form (the compiler
// uses it too): walked holds a resolved folder; the steps of name ("a.css",
// "images/map.png") are added to it one by one, each looked at once (lstat). Walked:
// none is a symbolic link, so walked is where name really lies (*isFolder, when given,
// tells whether it is a folder). NotPlain: a step is a symbolic link, ".", ".." or empty,
// so only a full resolution tells. Missing: a step cannot be looked at (a full resolution
// fails there too).
enum class PlainSteps { Walked, NotPlain, Missing };
PlainSteps WalkPlainSteps(std::string& walked, std::string_view name, bool* isFolder = nullptr);

bool FileExists(const std::string& path);       // an existing ordinary file
bool DirectoryExists(const std::string& path);
bool PathExists(const std::string& path);       // anything at that path
// Creates the folder (and missing parents); answers whether it exists afterwards.
bool CreateFolder(const std::string& path);
// Removes an empty folder; answers success.
bool RemoveFolder(const std::string& path);
// Copies, replacing the target; answers success. The copy is written under a temporary
// name beside the target and renamed over it only when complete: a failure (a full disk)
// leaves the old target as it was.
bool CopyFileReplacing(const std::string& source, const std::string& target);
// Deletes an ordinary file; answers success.
bool DeleteFileAt(const std::string& path);
// Renames (moves) a file, replacing the target; answers success.
bool RenameFile(const std::string& from, const std::string& to);
std::size_t FileSize(const std::string& path);   // 0 when missing

// Is name hidden on this platform (it starts with ".")? Folder listings pass over it.
bool IsHiddenName(const std::string& name);

// Names (not paths) of the folder's ordinary files, sorted in the program's order.
// Hidden files (IsHiddenName) and sub-folders are skipped; names that cannot be held in
// 8 bits are skipped and listed in refused (when given).
std::vector<std::string> ListFiles(const std::string& folder,
                                   std::vector<std::string>* refused = nullptr);
// Does name match a mask such as "*.*", "*.htm" or "toc.*" (ASCII case ignored)?
bool MatchesMask(const std::string& name, const std::string& mask);

std::string CurrentDirectory();                  // ends with "/"
bool SetCurrentDirectory(const std::string& path);

// Whole-file reads and writes; both throw PlatformError naming the file on failure.
std::string ReadFileBytes(const std::string& path);
// At most maxBytes from the start of the file; cut (when given) tells whether more
// followed. Throws like ReadFileBytes.
std::string ReadFileStart(const std::string& path, std::size_t maxBytes, bool* cut = nullptr);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// Writes the pieces one after the other into one new file (replacing it).
void WriteFileParts(const std::string& path, std::initializer_list<std::string_view> parts);
// Writes the bytes under a hidden name beside path and gives them path's name only when
// whole, so a failure never leaves half a file or spoils the file there before. Throws
// PlatformError naming path.
void WriteFileReplacing(const std::string& path, const std::string& bytes);
// The same for a path in the file system's own form (UTF-8), for the compiler, which
// works with such paths; the message names that path.
void WriteNativeFileReplacing(const std::string& nativePath, const std::string& bytes);

// Files that replace those of one folder together, so that the folder changes only when
// every new file is whole: each is written under a hidden name beside its target first;
// Commit gives them their names, and when a rename fails puts back what it had replaced
// and removes what it had added. Whatever is not committed is removed when the
// replacement ends (a failure, a stop), so the folder stays as it was.
class FolderReplacement {
public:
    explicit FolderReplacement(std::string folder);  // folder ends with "/"
    ~FolderReplacement();
    FolderReplacement(const FolderReplacement&) = delete;
    FolderReplacement& operator=(const FolderReplacement&) = delete;

    // The file at source, to become folder + name. Throws PlatformError: what ("The
    // file") name "could not be copied to the folder" folder.
    void AddCopy(const std::string& source, const std::string& name, const std::string& what = "The file");
    // The same file under a second name (a hard link) where source is an ordinary file
    // on the same file system, a copy otherwise: for a source that nothing rewrites in
    // place afterwards (a folder removed after the run), since the two names are then one
    // file. Throws as AddCopy does.
    void AddShared(const std::string& source, const std::string& name, const std::string& what = "The file");
    // The bytes, to become folder + name. Throws PlatformError naming name.
    void AddBytes(const std::string& name, const std::string& bytes);
    // Gives every file its name. Throws PlatformError naming the file that could not take
    // its place; the folder is then as it was.
    void Commit();

private:
    struct Entry;
    void Discard() noexcept;

    std::string folder_;
    std::vector<Entry> entries_;
};

// "dir/name.ext" -> "dir/", "name.ext", "name"
std::string ExtractFilePath(const std::string& path);   // up to and including the last "/"
std::string ExtractFileName(const std::string& path);
std::string ChangeFileExt(const std::string& name, const std::string& ext);
std::string IncludeTrailingSlash(const std::string& folder);

// The folder of the running executable, ending with "/".
std::string ExecutableFolder();

}  // namespace quillory
