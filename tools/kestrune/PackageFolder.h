#pragma once
// The package folder, resolved once, and where the paths the check meets below it lie.
#include <filesystem>
#include <string>
#include <system_error>

namespace quillory::kestrune {

// The check asks where every manifest entry and every local reference of every page
// really lies. A path of plain steps below the folder none of which is a symbolic link
// lies where it is written, below the folder's real path, so one lstat per step tells
// (WalkPlainSteps of the file layer); anything else (a symbolic link on the way, ".",
// "..", an empty step, a path elsewhere, a step that cannot be looked at, a folder that
// could not be resolved) is resolved in full. The answers are std::filesystem::canonical's.
//
// The wizard's FolderBounds walks the same way, but it takes the file layer's 8-bit names
// and only answers inside or not; the compiler works with the file system's own names and
// needs the real path itself: its messages name where a link leads, and a page or style
// sheet reached inside the folder is checked in turn under its real name.
class PackageFolder {
public:
    PackageFolder() = default;
    // folder as the package path names it, ending with "/" ("./" for the current folder).
    explicit PackageFolder(std::string folder);

    // Where the folder really lies; when it cannot be resolved, its absolute path,
    // normalized (and every path is then resolved in full).
    const std::filesystem::path& Real() const { return real_; }

    // What std::filesystem::canonical(path, ec) answers; *isFolder (when given) whether
    // the real path is a folder.
    std::filesystem::path Resolve(const std::string& path, std::error_code& ec, bool* isFolder = nullptr) const;

private:
    std::string folder_;
    std::filesystem::path real_;
    std::string realText_;  // real_ as text, when the folder was resolved
};

}  // namespace quillory::kestrune
