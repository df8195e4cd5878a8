// The Images page: the desktop and Pocket PC covers and the Ex Libris picture. The
// picture files are made by the picture rules (frontmatter/CoverImages.h); this page
// shows their previews, the swatches and the frame over the Ex Libris preview.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstring>

#include "app/WizardWindow.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformError.h"
#include "platform/QtText.h"
#include "widgets/ShellDialogs.h"

namespace quillory {

namespace {

// Releasing any mouse button over a swatch, the way a shape's mouse-up event works.
class MouseUpHook : public QObject {
public:
    MouseUpHook(QWidget* widget, std::function<void()> handler) : QObject(widget), handler_(std::move(handler)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && watched == parent()) handler_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> handler_;
};

RgbColor ToRgb(const QColor& c) {
    return RgbColor{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                    static_cast<std::uint8_t>(c.blue())};
}

QColor SwatchColour(const QFrame* swatch) { return swatch->palette().color(QPalette::Window); }

// A filled rectangle with the platform's one-pixel black outline.
void SetSwatchColour(QFrame* swatch, const QColor& colour) {
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, Qt::black);
    swatch->setPalette(palette);
    swatch->setAutoFillBackground(true);
}

QPixmap PixmapOf(const std::string& jpeg) {
    QPixmap pixmap;
    pixmap.loadFromData(reinterpret_cast<const uchar*>(jpeg.data()), static_cast<uint>(jpeg.size()), "JPEG");
    return pixmap;
}


}  // namespace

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

namespace {

// The preview of a cover that was not chosen: the cover the assembly run will make, with
// the title and the author on the swatch's colour.
QPixmap TitleCoverPixmap(const PublicationRecord& record, const Globals& globals, PictureKind cover,
                         const QFrame* swatch) {
    const PictureFile& picture = PictureFileOf(cover);
    return PixmapOf(TitleCoverJpeg(record.Title, record.AuthorFirstName + " " + record.AuthorLastName, picture.Width,
                                   picture.Height, ToRgb(SwatchColour(swatch)), globals.JpegQuality,
                                   WindowCoverLettering()));
}
// The pictures Browse offers: JPEG and PNG first, then every other kind Qt reads here.
std::string ImageFilter() {
    std::vector<std::string> endings{"jpg", "jpeg", "png"};
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const std::string ending = format.toLower().toStdString();
        if (std::find(endings.begin(), endings.end(), ending) == endings.end()) endings.push_back(ending);
    }
    std::string shown, patterns;
    for (const std::string& ending : endings) {
        shown += (shown.empty() ? "*." : ", *.") + ending;
        patterns += (patterns.empty() ? "*." : ";*.") + ending;
    }
    return "Images (" + shown + ")|" + patterns;
}

}  // namespace

void WizardWindow::ConnectImagesPage() {
    // Browse takes every picture Qt reads; the core decodes JPEG and PNG itself.
    SetPictureDecoder(WindowPictureDecoder());
    connect(hbImagesDesktopBrowse, &QPushButton::clicked, this, &WizardWindow::hbImagesDesktopBrowseClick);
    connect(hbImagesPocketPCBrowse, &QPushButton::clicked, this, &WizardWindow::hbImagesPocketPCBrowseClick);
    connect(hbImagesExLibrisBrowse, &QPushButton::clicked, this, &WizardWindow::hbImagesExLibrisBrowseClick);
    connect(hbImagesDesktopDefault, &QPushButton::clicked, this, &WizardWindow::hbImagesDesktopDefaultClick);
    connect(hbImagesPocketPCDefault, &QPushButton::clicked, this, &WizardWindow::hbImagesPocketPCDefaultClick);
    connect(hbImagesExLibrisDefault, &QPushButton::clicked, this, &WizardWindow::hbImagesExLibrisDefaultClick);
    connect(hbImagesExLibrisClear, &QPushButton::clicked, this, &WizardWindow::hbImagesExLibrisClearClick);
    new MouseUpHook(shpCoverImageDesktopBgcolor, [this] { shpCoverImageDesktopBgcolorMouseUp(); });
    new MouseUpHook(shpCoverImagePocketPCBgcolor, [this] { shpCoverImagePocketPCBgcolorMouseUp(); });
    connect(cbOptimizeImage, &QComboBox::currentTextChanged, this, &WizardWindow::cbOptimizeImageChange);

    SetSwatchColour(shpCoverImageDesktopBgcolor, Qt::white);
    SetSwatchColour(shpCoverImagePocketPCBgcolor, Qt::white);
    // The frames lie over the previews; the mouse belongs to the pictures beneath
    // (their hand cursor and tool tip).
    for (QFrame* frame : {shpCoverImageDesktop, shpCoverImagePocketPC, shpExLibrisImage}) {
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        frame->setPalette(palette);
    }
    ShowExLibrisFrame();
    // The previews before the page is first entered.
    imgCoverImageDesktop->setPixmap(ImageDefaultCover->pixmap());
    imgCoverImagePocketPC->setPixmap(ImageDefaultCover->pixmap());
    imgExLibrisImage->setPixmap(ImageWelcome->pixmap());
}

void WizardWindow::EnterImagesPage() {
    ShowWizardSheet(tsImages, "Images", sbiImages);
    try {
        CopyPicturesFromSourceFolder(Global);
    } catch (const PlatformError& e) {
        ShowMessage(MessageKind::Error, e.what());
    }
    ShowPicturePreview(PictureKind::DesktopCover);
    ShowPicturePreview(PictureKind::PocketPCCover);
    ShowPicturePreview(PictureKind::ExLibris);
    // The frame keeps its brush: a cleared picture stays behind the white box.
    SetButtons(true, true, true);
    PageControl3->setCurrentWidget(tsiDesktop);
    // On the tabs, not on Browse: Enter goes on, arrows show the other pictures.
    PageControl3->setFocus();
}

void WizardWindow::ShowPicturePreview(PictureKind kind) {
    const std::string path = Global.WorkFolder + PictureFileOf(kind).FileName;
    std::string jpeg;
    if (FileExists(path)) {
        try {
            // The preview is decoded by Qt; our reader first holds the file's header to
            // the decoding bounds (a picture brought from the source folder is unchecked).
            JpegReader bounds(path);
            jpeg = ReadFileBytes(path);
        } catch (const PlatformError& e) {
            ShowMessage(MessageKind::Error, e.what());
        }
    }
    switch (kind) {
        case PictureKind::DesktopCover:
            imgCoverImageDesktop->setPixmap(
                jpeg.empty() ? TitleCoverPixmap(Record, Global, kind, shpCoverImageDesktopBgcolor) : PixmapOf(jpeg));
            break;
        case PictureKind::PocketPCCover:
            imgCoverImagePocketPC->setPixmap(
                jpeg.empty() ? TitleCoverPixmap(Record, Global, kind, shpCoverImagePocketPCBgcolor) : PixmapOf(jpeg));
            break;
        case PictureKind::ExLibris:
            exLibrisPreviewJpeg_ = jpeg.empty() ? BuiltInExLibrisJpeg() : jpeg;
            imgExLibrisImage->setPixmap(PixmapOf(exLibrisPreviewJpeg_));
            break;
    }
}

void WizardWindow::ShowExLibrisFrame() {
    // A clear brush lets the preview show through; a solid one covers it with white.
    shpExLibrisImage->setAutoFillBackground(!Global.ExLibrisImageShown);
    shpExLibrisImage->update();
}

std::string WizardWindow::ShownExLibrisJpeg() const {
    if (!Global.ExLibrisImageShown) return {};
    if (!exLibrisPreviewJpeg_.empty()) return exLibrisPreviewJpeg_;
    // The page was never entered: the picture it would show.
    return ExLibrisPreviewJpeg(Global);
}

void WizardWindow::BrowsePicture(PictureKind kind) {
    TOpenFileDialog& dialog = OpenDialogSettings;
    dialog.MultiSelect = 0;
    dialog.DefaultExt = "jpg";
    dialog.FileName.clear();
    dialog.Filter = ImageFilter();
    dialog.FilterIndex = 0;
    dialog.InitialDir = Global.ImageFolder;
    dialog.DialogTitle = "Open Image";
    try {
        if (!ExecuteOpenDialog()) return;
        const QFrame* swatch =
            kind == PictureKind::PocketPCCover ? shpCoverImagePocketPCBgcolor : shpCoverImageDesktopBgcolor;
        ChoosePicture(Global, kind, dialog.FileName, ToRgb(SwatchColour(swatch)));
    } catch (const PlatformError& e) {
        ShowMessage(MessageKind::Error, e.what());
    }
    // The preview shows what the work folder now holds (the built-in picture when the
    // chosen file could not be made into one).
    ShowPicturePreview(kind);
    if (kind == PictureKind::ExLibris) ShowExLibrisFrame();
}

void WizardWindow::hbImagesDesktopBrowseClick() { BrowsePicture(PictureKind::DesktopCover); }
void WizardWindow::hbImagesPocketPCBrowseClick() { BrowsePicture(PictureKind::PocketPCCover); }
void WizardWindow::hbImagesExLibrisBrowseClick() { BrowsePicture(PictureKind::ExLibris); }

void WizardWindow::hbImagesDesktopDefaultClick() {
    DefaultCoverPicture(Global, PictureKind::DesktopCover);
    ShowPicturePreview(PictureKind::DesktopCover);
}

void WizardWindow::hbImagesPocketPCDefaultClick() {
    DefaultCoverPicture(Global, PictureKind::PocketPCCover);
    ShowPicturePreview(PictureKind::PocketPCCover);
}

void WizardWindow::hbImagesExLibrisDefaultClick() {
    exLibrisPreviewJpeg_ = BuiltInExLibrisJpeg();
    imgExLibrisImage->setPixmap(ImageWelcome->pixmap());
    DefaultExLibrisPicture(Global);
    ShowExLibrisFrame();
}

void WizardWindow::hbImagesExLibrisClearClick() {
    exLibrisPreviewJpeg_.clear();
    imgExLibrisImage->clear();
    ClearExLibrisPicture(Global);
    ShowExLibrisFrame();
}

void WizardWindow::ChooseCoverColour(PictureKind cover) {
    QFrame* swatch = cover == PictureKind::PocketPCCover ? shpCoverImagePocketPCBgcolor : shpCoverImageDesktopBgcolor;
    ColorDialog1.Color = SwatchColour(swatch);  // the dialog starts at the swatch's colour
    if (ColorDialog1.Execute(this)) SetSwatchColour(swatch, ColorDialog1.Color);
    // Made again whether or not a colour was confirmed; the preview stays as it was.
    try {
        RemakeCoverPicture(Global, cover, ToRgb(SwatchColour(swatch)));
    } catch (const PlatformError& e) {
        ShowMessage(MessageKind::Error, e.what());
    }
    // A cover that is made with the title shows its new colour at once.
    if (PictureSource(Global, cover).empty() && !FileExists(Global.WorkFolder + PictureFileOf(cover).FileName))
        ShowPicturePreview(cover);
}

void WizardWindow::shpCoverImageDesktopBgcolorMouseUp() { ChooseCoverColour(PictureKind::DesktopCover); }
void WizardWindow::shpCoverImagePocketPCBgcolorMouseUp() { ChooseCoverColour(PictureKind::PocketPCCover); }

void WizardWindow::cbOptimizeImageChange() {
    try {
        ChangeJpegQuality(Global, FromQString(cbOptimizeImage->currentText()),
                          ToRgb(SwatchColour(shpCoverImageDesktopBgcolor)),
                          ToRgb(SwatchColour(shpCoverImagePocketPCBgcolor)));
    } catch (const PlatformError& e) {
        ShowMessage(MessageKind::Error, e.what());
    }
}

}  // namespace quillory
