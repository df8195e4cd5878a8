#pragma once
#include <string>

namespace quillory {

// Opening things with the desktop's default programs. Texts are 8-bit; paths are
// folders and files of the file layer. Each answers false when the desktop could not
// open it (no program for it, or the program failed to start), so the caller can say so.
class Shell {
public:
    virtual ~Shell() = default;
    // A web address in the default browser.
    virtual bool OpenAddress(const std::string& address) = 0;
    // A file with the program the desktop associates with its type.
    virtual bool OpenDocument(const std::string& path) = 0;
    // A folder in the file manager.
    virtual bool OpenFolder(const std::string& folder) = 0;
};

// The shell in use: the desktop's (QDesktopServices) unless a test installed another.
// Passing nullptr restores the desktop's.
Shell& CurrentShell();
void SetShell(Shell* shell);

}  // namespace quillory
