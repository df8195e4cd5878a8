/*
 * Tells whether an e-book reader seems installed by scanning freedesktop desktop entries.
 * ApplicationFolders lists the applications folders in XDG order, and IsMimeTypeHandled walks
 * their .desktop files, asking DesktopEntryDeclaresMimeType about each entry that is not hidden.
 * IsReaderInstalled adds a PATH lookup for calibre's viewer. EntryValue is the shared reader of
 * [Desktop Entry] keys.
 */
#include "platform/ReaderDetection.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace quillory {

namespace {

QString EnvOr(const char* name, const QString& fallback) {
    // An unset variable and an empty one both give the fallback.
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? fallback : QString::fromLocal8Bit(value);
}

QString WithSlash(QString folder) {
    if (!folder.endsWith('/')) folder += '/';
    return folder;
}

// The value of key in the [Desktop Entry] group, or nothing.
bool EntryValue(const QString& text, const QString& key, QString& value) {
    // Keys count only between the "[Desktop Entry]" header and the next group header; any other
    // group header switches this off.
    bool inMain = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain) continue;
        const qsizetype eq = line.indexOf('=');
        // Skips lines with no "=" or with nothing before it. The first line whose key matches
        // wins.
        if (eq <= 0) continue;
        if (line.left(eq).trimmed() == key) {
            value = line.mid(eq + 1).trimmed();
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> ApplicationFolders() {
    std::vector<std::string> folders;
    // The user's data folder comes first, so its entries claim their ids before the system's do.
    const QString home = EnvOr("XDG_DATA_HOME", QDir::homePath() + "/.local/share");
    folders.push_back((WithSlash(home) + "applications/").toStdString());
    const QString dirs = EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    // Empty pieces of the colon list (as in "a::b") are dropped, not turned into "/applications/".
    for (const QString& d : dirs.split(':', Qt::SkipEmptyParts))
        folders.push_back((WithSlash(d) + "applications/").toStdString());
    return folders;
}

bool DesktopEntryDeclaresMimeType(const std::string& entryText, const std::string& mimeType) {
    QString value;
    if (!EntryValue(QString::fromUtf8(entryText.data(), static_cast<qsizetype>(entryText.size())),
                    "MimeType", value))
        return false;
    const QString wanted = QString::fromStdString(mimeType);
    // MimeType holds a ";"-separated list such as "a/b;c/d;". Each item is trimmed and compared
    // ignoring case.
    for (const QString& m : value.split(';', Qt::SkipEmptyParts))
        if (m.trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool IsMimeTypeHandled(const std::vector<std::string>& folders, const std::string& mimeType) {
    QSet<QString> seen;
    for (const std::string& f : folders) {
        const QString folder = QString::fromStdString(f);
        if (!QDir(folder).exists()) continue;
        QDirIterator it(folder, QStringList{"*.desktop"}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The desktop-file id: the path below the folder with "/" read as "-".
            QString id = QDir(folder).relativeFilePath(path);
            id.replace('/', '-');
            // The first file with a given id wins, and a later folder's file with the same id is
            // passed over. Because the id is recorded before the Hidden test, a hidden entry of
            // the user masks the system's entry too.
            if (seen.contains(id)) continue;
            seen.insert(id);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            // At most 1 MiB of each entry is read, so a longer file is judged by its start.
            const QByteArray bytes = file.read(1 << 20);
            const std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            QString hidden;
            // Hidden=true marks an entry as deleted, so it offers nothing.
            if (EntryValue(QString::fromUtf8(bytes), "Hidden", hidden) && hidden == "true") continue;
            if (DesktopEntryDeclaresMimeType(text, mimeType)) return true;
        }
    }
    return false;
}

// findExecutable searches PATH. Either test alone is enough.
bool IsReaderInstalled() {
    // calibre's viewer reads the books also where no desktop entry offers it for them.
    return IsMimeTypeHandled(ApplicationFolders(), kReaderMimeType) ||
           !QStandardPaths::findExecutable(QStringLiteral("ebook-viewer")).isEmpty();
}

}  // namespace quillory
