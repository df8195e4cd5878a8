#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTimer>
#include <QUrl>

#include "platform/FileSystem.h"

namespace quillory {

namespace {

// How long the desktop's opener has to say that it cannot open a file, folder or address. One
// still running by then has handed it to a program (in some desktops the opener lasts
// as long as that program does), so it counts as opened.
constexpr int kOpenerVerdictMilliseconds = 3000;

// Opens a local file or folder, or a web address, with the desktop's opener, xdg-open,
// and answers whether it did: xdg-open starts even where nothing can open the file, and
// says so only by its exit code. Without xdg-open, Qt's own way (a portal, for example)
// answers.
bool OpenWithDesktop(const QString& native, const QUrl& url) {
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    if (opener.isEmpty()) return QDesktopServices::openUrl(url);

    // Owned by the application: it may outlive this call by as long as the program it
    // started keeps it waiting.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({native});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    // The window keeps painting while the opener decides, but takes no input.
    QEventLoop verdict;
    QObject::connect(process, &QProcess::finished, &verdict, &QEventLoop::quit);
    QTimer::singleShot(kOpenerVerdictMilliseconds, &verdict, &QEventLoop::quit);
    if (process->state() != QProcess::NotRunning) verdict.exec(QEventLoop::ExcludeUserInputEvents);

    if (process->state() == QProcess::NotRunning) {
        const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        process->deleteLater();
        return opened;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}

bool OpenLocal(const std::string& path) {
    const QString native = QString::fromStdString(ToNativePath(path));
    return OpenWithDesktop(native, QUrl::fromLocalFile(native));
}

class DesktopShell : public Shell {
public:
    bool OpenAddress(const std::string& address) override {
        const QString text = QString::fromLatin1(address.data(), static_cast<qsizetype>(address.size()));
        return OpenWithDesktop(text, QUrl(text));
    }
    bool OpenDocument(const std::string& path) override { return OpenLocal(path); }
    bool OpenFolder(const std::string& folder) override { return OpenLocal(folder); }
};

DesktopShell desktopShell;
Shell* current = nullptr;

}  // namespace

Shell& CurrentShell() { return current ? *current : desktopShell; }
void SetShell(Shell* shell) { current = shell; }

}  // namespace quillory
