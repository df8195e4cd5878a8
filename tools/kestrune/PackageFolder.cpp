/*
 * Resolves the package folder once, then answers where paths below it really lie: Resolve walks a
 * path written under the folder from the folder's real text, and otherwise calls
 * std::filesystem::canonical.
 */
#include "PackageFolder.h"

#include <string_view>

#include "platform/FileSystem.h"

namespace quillory::kestrune {

namespace fs = std::filesystem;

PackageFolder::PackageFolder(std::string folder) : folder_(std::move(folder)) {
    std::error_code ec;
    real_ = fs::canonical(folder_, ec);
    // On failure, and also when folder_ lacks a trailing '/', realText_ stays empty, so Resolve
    // always calls canonical.
    if (ec)
        real_ = fs::absolute(folder_, ec).lexically_normal();
    else if (!folder_.empty() && folder_.back() == '/')
        realText_ = real_.string();
}

fs::path PackageFolder::Resolve(const std::string& path, std::error_code& ec, bool* isFolder) const {
    ec.clear();
    if (!realText_.empty() && path.size() > folder_.size() && path.compare(0, folder_.size(), folder_) == 0 &&
        path.find('\0') == std::string::npos) {
        std::string walked = realText_;
        // Any answer other than Walked falls through to canonical below.
        if (WalkPlainSteps(walked, std::string_view(path).substr(folder_.size()), isFolder) == PlainSteps::Walked)
            return fs::path(std::move(walked));
    }
    fs::path real = fs::canonical(path, ec);
    if (isFolder) {
        std::error_code ignored;
        *isFolder = !ec && fs::is_directory(real, ignored);
    }
    return real;
}

}  // namespace quillory::kestrune
