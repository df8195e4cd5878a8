// What the window lends the picture rules: Qt's fonts for the lettering of a title
// cover, and Qt's image readers for the kinds of picture the core does not decode.
#include "app/WindowPictures.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstring>

#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/QtText.h"

namespace quillory {

CoverLettering WindowCoverLettering() {
    return [](Bitmap24& cover, const std::string& title, const std::string& author) {
        QImage image(cover.Row(0), cover.Width(), cover.Height(), static_cast<qsizetype>(cover.Stride()),
                     QImage::Format_RGB888);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Dark letters on a light colour, light ones on a dark colour.
        const QColor background = image.pixelColor(0, 0);
        painter.setPen(background.lightness() >= 128 ? QColor(32, 32, 32) : QColor(240, 240, 240));
        const int margin = cover.Width() / 12;
        const QRect area(margin, margin, cover.Width() - 2 * margin, cover.Height() - 2 * margin);
        // The title in the upper two thirds, as large as fits; the author below it.
        const QRect titleArea(area.left(), area.top(), area.width(), area.height() * 2 / 3);
        const QRect authorArea(area.left(), titleArea.bottom() + 1, area.width(), area.height() - titleArea.height());
        const auto letter = [&](const std::string& text, const QRect& box, int largest, bool bold) {
            const QString words = ToQString(text);
            QFont font = QApplication::font();
            font.setBold(bold);
            for (int size = largest; size >= 6; size -= 2) {
                font.setPixelSize(size);
                const QRect need = QFontMetrics(font).boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, words);
                if (need.width() <= box.width() && need.height() <= box.height()) break;
            }
            painter.setFont(font);
            painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, words);
        };
        letter(title, titleArea, std::max(12, cover.Height() / 8), true);
        letter(author, authorArea, std::max(10, cover.Height() / 16), false);
    };
}

PictureDecoder WindowPictureDecoder() {
    return [](const std::string& path, const std::string& displayName, RgbColor background) {
        const std::string name = displayName.empty() ? path : displayName;
        QImageReader reader(QString::fromStdString(ToNativePath(path)));
        reader.setAutoTransform(true);
        const auto readError = [&name, &reader] {
            return PlatformError("The file \"" + name + "\" could not be read as a picture (" +
                                 reader.errorString().toStdString() + ").");
        };
        if (!reader.canRead()) throw readError();
        // Held to the bounds of the core's own readers before anything large is made.
        const QSize size = reader.size();
        const long long pixels = static_cast<long long>(size.width()) * size.height();
        if (size.isValid() && (pixels > kMaxJpegPixels || pixels * 4 > kJpegMemoryBudget))
            throw PlatformError("The file \"" + name + "\" claims to hold a picture of " +
                                std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                                " pixels, more than Quillory decodes. Choose a smaller picture.");
        const QImage image = reader.read();
        if (image.isNull()) throw readError();
        // Transparent parts lie on the background, as on the cover.
        QImage opaque(image.size(), QImage::Format_RGB888);
        opaque.fill(QColor(background.Red, background.Green, background.Blue));
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
        painter.end();
        Bitmap24 bitmap(opaque.width(), opaque.height());
        for (int y = 0; y < opaque.height(); ++y) std::memcpy(bitmap.Row(y), opaque.constScanLine(y), bitmap.Stride());
        return bitmap;
    };
}

}  // namespace quillory
