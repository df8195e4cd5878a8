#include "platform/Shell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "platform/FileSystem.h"

namespace quillory {

namespace {

QUrl LocalUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(ToNativePath(path)));
}

class DesktopShell : public Shell {
public:
    bool OpenAddress(const std::string& address) override {
        return QDesktopServices::openUrl(QUrl(QString::fromLatin1(address.data(),
                                                                  static_cast<qsizetype>(address.size()))));
    }
    bool OpenDocument(const std::string& path) override { return QDesktopServices::openUrl(LocalUrl(path)); }
    bool OpenFolder(const std::string& folder) override { return QDesktopServices::openUrl(LocalUrl(folder)); }
};

DesktopShell desktopShell;
Shell* current = nullptr;

}  // namespace

Shell& CurrentShell() { return current ? *current : desktopShell; }
void SetShell(Shell* shell) { current = shell; }

}  // namespace quillory
