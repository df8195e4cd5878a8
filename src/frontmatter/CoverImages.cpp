#include "frontmatter/CoverImages.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <QFile>

#include <filesystem>
#include <stdexcept>

#include "frontmatter/ExLibrisPage.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/TextFiles.h"
#include "text/Encodings.h"

namespace quillory {

namespace {

// Do both paths name one existing file?
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(ToNativePath(a), ToNativePath(b), ec) && !ec;
}

// Makes the picture from its source global; when that fails the global is emptied (no
// picture file stands for it any more) and the error goes on to the caller.
void MakePicture(Globals& globals, PictureKind kind, RgbColor colour) {
    std::string& source = PictureSource(globals, kind);
    const PictureFile& picture = PictureFileOf(kind);
    try {
        PrepareImageFile(source, picture.FileName, picture.Width, picture.Height, colour, globals.WorkFolder,
                         globals.JpegQuality);
    } catch (const PlatformError&) {
        source.clear();
        throw;
    }
}

}  // namespace

const PictureFile& PictureFileOf(PictureKind kind) {
    switch (kind) {
    case PictureKind::DesktopCover: return kDesktopCoverPicture;
    case PictureKind::PocketPCCover: return kPocketPCCoverPicture;
    case PictureKind::ExLibris: break;
    }
    return kExLibrisPicture;
}

std::string& PictureSource(Globals& globals, PictureKind kind) {
    switch (kind) {
    case PictureKind::DesktopCover: return globals.DesktopCoverSource;
    case PictureKind::PocketPCCover: return globals.PocketPCCoverSource;
    case PictureKind::ExLibris: break;
    }
    return globals.ExLibrisImageSource;
}

void PrepareImageFile(const std::string& source, const std::string& target, int width, int height,
                      RgbColor colour, const std::string& workFolder, int jpegQuality) {
    if (target.empty() || !FileExists(source)) return;
    if (width <= 0 || height <= 0) throw std::invalid_argument("PrepareImageFile: the size must be positive");
    const std::string path = workFolder + target;
    // A file chosen from the work folder under the target's own name is worked on in place
    // rather than deleted before it is copied.
    if (!SameFile(source, path)) {
        (void)DeleteFileAt(path);  // the copy below replaces whatever stays
        if (!CopyFileReplacing(source, path)) {
            (void)DeleteFileAt(path);  // clean-up: the error below is what counts
            throw PlatformError("The file \"" + source + "\" could not be copied to \"" + path + "\".");
        }
    }
    WaitForFile(path);
    try {
        std::string encoded;
        // A picture of another kind (PNG, and in the window any that Qt reads) becomes a
        // JPEG picture of the size; without a reader for it the JPEG reader says why not.
        Bitmap24 other;
        const PictureFormat format = DetectPictureFormat(path);
        if (format == PictureFormat::Png) other = LoadPngFile(path, colour, source);
        const bool decoded = format == PictureFormat::Png ||
                             (format == PictureFormat::Other && DecodeOtherPicture(path, source, colour, other));
        if (decoded) {
            FitBitmap(other, width, height, colour);
            encoded = EncodeJpeg(other, jpegQuality);
        } else {
            JpegReader reader(path, source);
            if (reader.Width() == width && reader.Height() == height) {
                // Already the size: the copy stays byte for byte; the picture is still
                // decoded to the end so that a damaged file is refused all the same.
                reader.Finish();
                return;
            }
            encoded = EncodeJpeg(ReadJpegFitted(reader, width, height, colour), jpegQuality);
        }
        WriteFileBytes(path, encoded);
        WaitForFile(path);
    } catch (...) {
        (void)DeleteFileAt(path);  // clean-up: the error thrown on is what counts
        throw;
    }
}

void CopyPicturesFromSourceFolder(const Globals& globals) {
    if (globals.SourceFolder.empty()) return;
    for (const PictureFile* picture : {&kDesktopCoverPicture, &kPocketPCCoverPicture, &kExLibrisPicture}) {
        const std::string work = globals.WorkFolder + picture->FileName;
        const std::string saved = globals.SourceFolder + picture->FileName;
        // A picture that cannot be brought back is simply not shown; the page offers Browse.
        if (!FileExists(work) && FileExists(saved)) (void)CopyFileReplacing(saved, work);
    }
}

void ChoosePicture(Globals& globals, PictureKind kind, const std::string& file, RgbColor swatchColour) {
    globals.ImageFolder = ExtractFilePath(file);
    PictureSource(globals, kind) = file;
    const bool exLibris = kind == PictureKind::ExLibris;
    MakePicture(globals, kind, exLibris ? kExLibrisBrowseBackground : swatchColour);
    if (exLibris) globals.ExLibrisImageShown = true;
}

void DefaultCoverPicture(Globals& globals, PictureKind cover) {
    if (cover == PictureKind::ExLibris) {
        DefaultExLibrisPicture(globals);
        return;
    }
    // A file that stays is overwritten when a picture is chosen again; the assembly run
    // writes the covers it uses.
    (void)DeleteFileAt(globals.WorkFolder + PictureFileOf(cover).FileName);
    PictureSource(globals, cover).clear();
}

void DefaultExLibrisPicture(Globals& globals) {
    globals.ExLibrisImageShown = true;
    globals.ExLibrisImageSource.clear();
}

void ClearExLibrisPicture(Globals& globals) {
    globals.ExLibrisImageShown = false;
    // Not shown, the picture is not used even when its file stays.
    (void)DeleteFileAt(globals.WorkFolder + kExLibrisPicture.FileName);
    globals.ExLibrisImageSource.clear();
}

void RemakeCoverPicture(Globals& globals, PictureKind cover, RgbColor swatchColour) {
    if (!PictureSource(globals, cover).empty()) MakePicture(globals, cover, swatchColour);
}

void ChangeJpegQuality(Globals& globals, const std::string& text, RgbColor desktopColour,
                       RgbColor pocketPCColour) {
    if (const int quality = JpegQualityNamed(text)) globals.JpegQuality = quality;
    if (!globals.DesktopCoverSource.empty()) MakePicture(globals, PictureKind::DesktopCover, desktopColour);
    if (!globals.PocketPCCoverSource.empty()) MakePicture(globals, PictureKind::PocketPCCover, pocketPCColour);
    if (!globals.ExLibrisImageSource.empty()) MakePicture(globals, PictureKind::ExLibris, kWhite);
}

bool WriteShownExLibrisPicture(const Globals& globals, const JpegPicture& shown) {
    if (!AddsExLibrisPage(globals) || !globals.ExLibrisImageSource.empty() || !globals.ExLibrisImageShown ||
        shown.Empty())
        return false;
    const std::string path = globals.WorkFolder + kExLibrisPicture.FileName;
    shown.SaveToFile(path, globals.JpegQuality);
    WaitForFile(path);
    return true;
}

std::string TitleCoverJpeg(const std::string& title, const std::string& author, int width, int height,
                           RgbColor colour, int jpegQuality, const CoverLettering& lettering) {
    Bitmap24 cover(width, height, colour);
    if (lettering) lettering(cover, title, author);
    return EncodeJpeg(cover, jpegQuality);
}

int WriteTitleCovers(const Globals& globals, const std::string& title, const std::string& author,
                     RgbColor desktopColour, RgbColor pocketPCColour, const CoverLettering& lettering) {
    int made = 0;
    if (!DirectoryExists(globals.WorkFolder)) return 0;  // nothing of the book is written there either
    for (const auto& [picture, colour] : {std::pair{kDesktopCoverPicture, desktopColour},
                                          std::pair{kPocketPCCoverPicture, pocketPCColour}}) {
        const std::string path = globals.WorkFolder + picture.FileName;
        if (FileExists(path)) continue;
        WriteFileBytes(path,
                       TitleCoverJpeg(title, author, picture.Width, picture.Height, colour, globals.JpegQuality, lettering));
        ++made;
    }
    return made;
}

int JpegQualityNamed(const std::string& text) {
    for (const JpegQualityChoice& choice : kJpegQualities)
        if (text == choice.Caption || text == choice.Word) return choice.Quality;
    return 0;
}

std::string BuiltInExLibrisJpeg() {
    QFile file(QStringLiteral(":/pictures/welcome.jpg"));
    if (!file.open(QIODevice::ReadOnly)) throw PlatformError("The built-in Ex Libris picture is missing.");
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string ExLibrisPreviewJpeg(const Globals& globals) {
    if (!globals.ExLibrisImageShown) return {};
    const std::string path = globals.WorkFolder + kExLibrisPicture.FileName;
    if (FileExists(path)) {
        try {
            // A picture brought from the source folder is unchecked: its header is held
            // to the decoding bounds before anyone decodes it.
            JpegReader bounds(path);
            return ReadFileBytes(path);
        } catch (const PlatformError&) {
            // The preview then shows the built-in picture, as the page does.
        }
    }
    return BuiltInExLibrisJpeg();
}

}  // namespace quillory
