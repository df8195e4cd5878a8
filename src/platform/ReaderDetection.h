#pragma once
#include <string>
#include <vector>

namespace quillory {

// The MIME type of ".lit" e-books.
inline constexpr const char* kReaderMimeType = "application/x-ms-reader";

// The desktop's application folders in priority order: $XDG_DATA_HOME/applications
// (default ~/.local/share/applications), then <dir>/applications for every folder of
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share). Native names, ending with "/".
std::vector<std::string> ApplicationFolders();

// Does this desktop entry text declare mimeType in the MimeType key of its
// [Desktop Entry] group?
bool DesktopEntryDeclaresMimeType(const std::string& entryText, const std::string& mimeType);

// Is an application installed that opens mimeType: a desktop entry in the folders
// (searched with their sub-folders) that declares it and is not hidden. An entry found
// earlier overrides one with the same desktop-file id found later.
bool IsMimeTypeHandled(const std::vector<std::string>& folders, const std::string& mimeType);

// Is the reading application installed: an application declaring kReaderMimeType in
// the desktop's application folders, or calibre's viewer (ebook-viewer) on the PATH.
bool IsReaderInstalled();

}  // namespace quillory
