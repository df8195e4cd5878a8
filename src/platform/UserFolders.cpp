/*
 * Finds the user's documents folder: the desktop's documents location, else the home folder, else
 * the root, taking the first that exists and has a representable native name.
 */
#include "platform/UserFolders.h"

#include <QDir>
#include <QStandardPaths>

#include "platform/FileSystem.h"

namespace quillory {

namespace {
bool Usable(const QString& folder) {
    if (folder.isEmpty() || !QDir(folder).exists()) return false;
    return IsRepresentableNativeName(folder.toStdString());
}
}  // namespace

std::string DocumentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!Usable(folder)) folder = QDir::homePath();
    if (!Usable(folder)) folder = QDir::rootPath();
    return IncludeTrailingSlash(FromNativePath(folder.toStdString()));
}

}  // namespace quillory
