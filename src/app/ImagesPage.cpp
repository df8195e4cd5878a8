#include "app/ImagesPage.h"

#include <QEvent>
#include <QKeyEvent>
#include <QImageReader>

#include <algorithm>

#include "app/WindowPictures.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformError.h"
#include "platform/QtText.h"
#include "widgets/EventHooks.h"
#include "widgets/ShellDialogs.h"

namespace quillory {

namespace {

// Releasing any mouse button over a swatch, the way a shape's mouse-up event works; from
// the keyboard, Space or Enter on the focused swatch.
class MouseUpHook : public QObject {
public:
    MouseUpHook(QWidget* widget, std::function<void()> handler) : QObject(widget), handler_(std::move(handler)) {
        widget->installEventFilter(this);
        ShowFocusFrame(widget);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != parent()) return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::MouseButtonRelease) handler_();
        if (event->type() == QEvent::KeyPress && IsActivationKey(*static_cast<QKeyEvent*>(event))) {
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) handler_();
            return true;
        }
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

ImagesPage::ImagesPage(const WizardContext& context, const QPixmap& defaultCover, const QPixmap& welcome,
                       QWidget* parent)
    : WizardPage(context, parent), welcome_(welcome) {
    ui.setupUi(this);
    // Browse takes every picture Qt reads; the core decodes JPEG and PNG itself.
    SetPictureDecoder(WindowPictureDecoder());
    connect(ui.hbImagesDesktopBrowse, &QPushButton::clicked, this, &ImagesPage::hbImagesDesktopBrowseClick);
    connect(ui.hbImagesPocketPCBrowse, &QPushButton::clicked, this, &ImagesPage::hbImagesPocketPCBrowseClick);
    connect(ui.hbImagesExLibrisBrowse, &QPushButton::clicked, this, &ImagesPage::hbImagesExLibrisBrowseClick);
    connect(ui.hbImagesDesktopDefault, &QPushButton::clicked, this, &ImagesPage::hbImagesDesktopDefaultClick);
    connect(ui.hbImagesPocketPCDefault, &QPushButton::clicked, this, &ImagesPage::hbImagesPocketPCDefaultClick);
    connect(ui.hbImagesExLibrisDefault, &QPushButton::clicked, this, &ImagesPage::hbImagesExLibrisDefaultClick);
    connect(ui.hbImagesExLibrisClear, &QPushButton::clicked, this, &ImagesPage::hbImagesExLibrisClearClick);
    new MouseUpHook(ui.shpCoverImageDesktopBgcolor, [this] { shpCoverImageDesktopBgcolorMouseUp(); });
    new MouseUpHook(ui.shpCoverImagePocketPCBgcolor, [this] { shpCoverImagePocketPCBgcolorMouseUp(); });
    connect(ui.cbOptimizeImage, &QComboBox::currentTextChanged, this, &ImagesPage::cbOptimizeImageChange);

    SetSwatchColour(ui.shpCoverImageDesktopBgcolor, Qt::white);
    SetSwatchColour(ui.shpCoverImagePocketPCBgcolor, Qt::white);
    // The frames lie over the previews; the mouse belongs to the pictures beneath
    // (their hand cursor and tool tip).
    for (QFrame* frame : {ui.shpCoverImageDesktop, ui.shpCoverImagePocketPC, ui.shpExLibrisImage}) {
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        frame->setPalette(palette);
    }
    ShowExLibrisFrame();
    // The previews before the page is first entered.
    ui.imgCoverImageDesktop->setPixmap(defaultCover);
    ui.imgCoverImagePocketPC->setPixmap(defaultCover);
    ui.imgExLibrisImage->setPixmap(welcome_);
}

void ImagesPage::Enter() {
    try {
        CopyPicturesFromSourceFolder(Global);
    } catch (const PlatformError& e) {
        ShowMessage(MessageKind::Error, e.what());
    }
    ShowPicturePreview(PictureKind::DesktopCover);
    ShowPicturePreview(PictureKind::PocketPCCover);
    ShowPicturePreview(PictureKind::ExLibris);
    // The frame keeps its brush: a cleared picture stays behind the white box.
    Frame.SetButtons(true, true, true);
    ui.PageControl3->setCurrentWidget(ui.tsiDesktop);
    // On the tabs, not on Browse: Enter goes on, arrows show the other pictures.
    ui.PageControl3->setFocus();
}

void ImagesPage::ShowPicturePreview(PictureKind kind) {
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
            ui.imgCoverImageDesktop->setPixmap(
                jpeg.empty() ? TitleCoverPixmap(Record, Global, kind, ui.shpCoverImageDesktopBgcolor) : PixmapOf(jpeg));
            break;
        case PictureKind::PocketPCCover:
            ui.imgCoverImagePocketPC->setPixmap(
                jpeg.empty() ? TitleCoverPixmap(Record, Global, kind, ui.shpCoverImagePocketPCBgcolor) : PixmapOf(jpeg));
            break;
        case PictureKind::ExLibris:
            exLibrisPreviewJpeg_ = jpeg.empty() ? BuiltInExLibrisJpeg() : jpeg;
            ui.imgExLibrisImage->setPixmap(PixmapOf(exLibrisPreviewJpeg_));
            break;
    }
}

void ImagesPage::ShowExLibrisFrame() {
    // A clear brush lets the preview show through; a solid one covers it with white.
    ui.shpExLibrisImage->setAutoFillBackground(!Global.ExLibrisImageShown);
    ui.shpExLibrisImage->update();
}

RgbColor ImagesPage::CoverBackground(PictureKind cover) const {
    return ToRgb(SwatchColour(cover == PictureKind::PocketPCCover ? ui.shpCoverImagePocketPCBgcolor
                                                                  : ui.shpCoverImageDesktopBgcolor));
}

std::string ImagesPage::ShownExLibrisJpeg() const {
    if (!Global.ExLibrisImageShown) return {};
    if (!exLibrisPreviewJpeg_.empty()) return exLibrisPreviewJpeg_;
    // The page was never entered: the picture it would show.
    return ExLibrisPreviewJpeg(Global);
}

void ImagesPage::BrowsePicture(PictureKind kind) {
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
            kind == PictureKind::PocketPCCover ? ui.shpCoverImagePocketPCBgcolor : ui.shpCoverImageDesktopBgcolor;
        ChoosePicture(Global, kind, dialog.FileName, ToRgb(SwatchColour(swatch)));
    } catch (const PlatformError& e) {
        ShowMessage(MessageKind::Error, e.what());
    }
    // The preview shows what the work folder now holds (the built-in picture when the
    // chosen file could not be made into one).
    ShowPicturePreview(kind);
    if (kind == PictureKind::ExLibris) ShowExLibrisFrame();
}

void ImagesPage::hbImagesDesktopBrowseClick() { BrowsePicture(PictureKind::DesktopCover); }
void ImagesPage::hbImagesPocketPCBrowseClick() { BrowsePicture(PictureKind::PocketPCCover); }
void ImagesPage::hbImagesExLibrisBrowseClick() { BrowsePicture(PictureKind::ExLibris); }

void ImagesPage::hbImagesDesktopDefaultClick() {
    DefaultCoverPicture(Global, PictureKind::DesktopCover);
    ShowPicturePreview(PictureKind::DesktopCover);
}

void ImagesPage::hbImagesPocketPCDefaultClick() {
    DefaultCoverPicture(Global, PictureKind::PocketPCCover);
    ShowPicturePreview(PictureKind::PocketPCCover);
}

void ImagesPage::hbImagesExLibrisDefaultClick() {
    exLibrisPreviewJpeg_ = BuiltInExLibrisJpeg();
    ui.imgExLibrisImage->setPixmap(welcome_);
    DefaultExLibrisPicture(Global);
    ShowExLibrisFrame();
}

void ImagesPage::hbImagesExLibrisClearClick() {
    exLibrisPreviewJpeg_.clear();
    ui.imgExLibrisImage->clear();
    ClearExLibrisPicture(Global);
    ShowExLibrisFrame();
}

void ImagesPage::ChooseCoverColour(PictureKind cover) {
    QFrame* swatch = cover == PictureKind::PocketPCCover ? ui.shpCoverImagePocketPCBgcolor : ui.shpCoverImageDesktopBgcolor;
    coverColourDialog_.Color = SwatchColour(swatch);  // the dialog starts at the swatch's colour
    if (coverColourDialog_.Execute(this)) SetSwatchColour(swatch, coverColourDialog_.Color);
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

void ImagesPage::shpCoverImageDesktopBgcolorMouseUp() { ChooseCoverColour(PictureKind::DesktopCover); }
void ImagesPage::shpCoverImagePocketPCBgcolorMouseUp() { ChooseCoverColour(PictureKind::PocketPCCover); }

void ImagesPage::cbOptimizeImageChange() {
    try {
        ChangeJpegQuality(Global, FromQString(ui.cbOptimizeImage->currentText()),
                          ToRgb(SwatchColour(ui.shpCoverImageDesktopBgcolor)),
                          ToRgb(SwatchColour(ui.shpCoverImagePocketPCBgcolor)));
    } catch (const PlatformError& e) {
        ShowMessage(MessageKind::Error, e.what());
    }
}

}  // namespace quillory
