#include "publish/window/LogViewer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextCursor>
#include <QTextCharFormat>

#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "publish/Publication.h"
#include "text/Encodings.h"
#include "text/TextUtils.h"
#include "ui_LogViewer.h"

namespace quillory {

namespace {

// Offset in the shown document (one character per line break) of an offset into the
// CR LF text.
int DocumentPosition(const std::string& crlfText, int offset) {
    int breaks = 0;
    for (int i = 0; i + 1 < offset && i + 1 < static_cast<int>(crlfText.size()); ++i)
        if (crlfText[static_cast<std::size_t>(i)] == '\r' && crlfText[static_cast<std::size_t>(i) + 1] == '\n') ++breaks;
    return offset - breaks;
}

}  // namespace

TViewLog::TViewLog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TViewLog>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowSystemMenuHint);
    QFont f("Liberation Sans");
    f.setPixelSize(11);
    setFont(f);
    QFont mono("Liberation Mono");
    mono.setPixelSize(12);
    ui->Log->setFont(mono);
    connect(ui->Button1, &QPushButton::clicked, this, &TViewLog::Button1Click);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

TViewLog::~TViewLog() = default;

void TViewLog::Button1Click() { accept(); }

void TViewLog::SetLogText(const std::string& bytes) {
    // The compiler writes UTF-8; anything else is shown as Latin-1.
    const std::string text = LogWithCrLf(bytes);
    const QString shown = IsValidUtf8(text)
                              ? QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                              : QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    const QStringList lines = shown.split(QStringLiteral("\r\n"));
    // One byte per UTF-16 unit, so that positions found in it are positions in the text shown.
    std::string crlf(static_cast<std::size_t>(shown.size()), '?');
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown[i].unicode() < 0x100) crlf[static_cast<std::size_t>(i)] = static_cast<char>(shown[i].unicode());
    ui->Log->setPlainText(lines.join("\n"));
    const LogMark mark = FindFirstErrorEntry(crlf);
    if (mark.length > 0) {
        QTextCursor c(ui->Log->document());
        c.setPosition(DocumentPosition(crlf, mark.start));
        c.setPosition(DocumentPosition(crlf, mark.start + mark.length), QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setForeground(QColor(255, 0, 0));
        f.setFontWeight(QFont::Bold);
        c.mergeCharFormat(f);
    }
    QTextCursor top(ui->Log->document());
    top.setPosition(0);
    ui->Log->setTextCursor(top);
    ui->Log->ensureCursorVisible();
}

QString TViewLog::LogText() const { return ui->Log->toPlainText(); }

bool ShowLogViewer(QWidget* owner, const std::string& programFolder) {
    const std::string path = IncludeTrailingSlash(programFolder) + kCompilerLogName;
    std::string bytes;
    try {
        // Only the head of a log: one of hundreds of megabytes would freeze the window.
        bytes = ReadLogHead(path);
    } catch (const PlatformError&) {
        return false;
    }
    TViewLog window(owner);
    window.SetLogText(bytes);
    window.exec();
    return true;
}

}  // namespace quillory
