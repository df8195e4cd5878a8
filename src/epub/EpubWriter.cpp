#include "epub/EpubWriter.h"

#include "platform/FileSystem.h"
#include "platform/PlatformError.h"

namespace quillory {

std::string MakeEpub(const std::string& packagePath) {
    throw PlatformError("The EPUB writer is being built; " + packagePath + " was not converted.");
}

void WriteEpubFile(const std::string& epubPath, const std::string& bytes) {
    const std::string temporary = epubPath + ".part";
    try {
        WriteFileBytes(temporary, bytes);
    } catch (const PlatformError&) {
        DeleteFileAt(temporary);
        throw;
    }
    if (!RenameFile(temporary, epubPath)) {
        DeleteFileAt(temporary);
        throw PlatformError("Cannot replace the file \"" + epubPath + "\".");
    }
}

}  // namespace quillory
