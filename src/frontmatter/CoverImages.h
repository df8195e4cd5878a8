#pragma once
#include <functional>
#include <string>

#include "book/Globals.h"
#include "frontmatter/Pictures.h"

// The cover and Ex Libris pictures: the three picture files of the work folder, how a
// chosen JPEG file becomes one of them, and the picture rules behind the Images page's
// buttons, swatches and quality list. The page's handlers read their controls and call
// these; previews and dialogs stay with the page.

namespace quillory {

enum class PictureKind { DesktopCover, PocketPCCover, ExLibris };

// A picture file of the work folder and the size it is made at.
struct PictureFile {
    const char* FileName;
    int Width;
    int Height;
};

inline constexpr PictureFile kDesktopCoverPicture{"Cover Image Desktop.jpg", 510, 680};
inline constexpr PictureFile kPocketPCCoverPicture{"Cover Image PocketPC.jpg", 480, 240};
inline constexpr PictureFile kExLibrisPicture{"Ex Libris Image.jpg", 157, 306};

// Background of the Ex Libris picture when it is chosen with Browse; when it is made again
// after a quality change the background is white.
inline constexpr RgbColor kExLibrisBrowseBackground{255, 255, 250};

// Quality for pictures encoded anew: "highest quality" and "smallest size".
inline constexpr int kHighestJpegQuality = 76;
inline constexpr int kSmallestJpegQuality = 60;
// The choices of quality as the Images page lists them and the word that names each on
// the command line.
struct JpegQualityChoice {
    const char* Caption;
    const char* Word;
    int Quality;
};
inline constexpr JpegQualityChoice kJpegQualities[] = {{"highest quality", "highest", kHighestJpegQuality},
                                                       {"smallest size", "smallest", kSmallestJpegQuality}};
// The quality named by a caption or a word of kJpegQualities (exactly); 0 for any other text.
int JpegQualityNamed(const std::string& text);

const PictureFile& PictureFileOf(PictureKind kind);
// The global holding the full path of the file chosen for the picture.
std::string& PictureSource(Globals& globals, PictureKind kind);

// Makes workFolder + target, a JPEG picture of exactly width x height pixels, from the
// picture file at source: JPEG, PNG, or another kind the installed decoder reads
// (SetPictureDecoder). Nothing happens when source is not an existing file or target is
// empty. Otherwise the target is deleted, source is copied to it and the copy is decoded;
// a JPEG picture that already has the size stays the exact copy, any other is scaled to
// fit with its proportions kept, centred on colour (FitBitmap; transparent parts lie on
// colour too) and saved over the copy at jpegQuality.
// A file that cannot be copied, read as JPEG or saved throws PlatformError, and the target
// is removed so that no half-made picture stays behind.
void PrepareImageFile(const std::string& source, const std::string& target, int width, int height,
                      RgbColor colour, const std::string& workFolder, int jpegQuality);

// Entering the Images page: each picture file missing from the work folder is copied from
// the source folder when it is there (a book folder used again gives its pictures back).
void CopyPicturesFromSourceFolder(const Globals& globals);

// Browse: the user chose file for the picture. ImageFolder becomes the file's folder, the
// picture's source global the file, and the picture file is made with swatchColour (for
// the Ex Libris picture always kExLibrisBrowseBackground, and the picture is shown again).
// When the picture cannot be made the error is thrown and the source global is emptied,
// since no picture file stands for it.
void ChoosePicture(Globals& globals, PictureKind kind, const std::string& file, RgbColor swatchColour);

// Default on a cover: its file is deleted and its source global emptied.
void DefaultCoverPicture(Globals& globals, PictureKind cover);
// Default on the Ex Libris picture: the built-in picture is shown again; a picture file
// already made stays until the assembly run replaces it.
void DefaultExLibrisPicture(Globals& globals);
// Clear: the Ex Libris picture is not used; its file is deleted.
void ClearExLibrisPicture(Globals& globals);

// After the swatch of a cover was used (whether or not a colour was confirmed): the cover
// is made again on swatchColour when a file was chosen for it.
void RemakeCoverPicture(Globals& globals, PictureKind cover, RgbColor swatchColour);

// The quality list changed to text: a quality named by it (JpegQualityNamed) becomes
// JpegQuality; any other text keeps JpegQuality. Then the chosen pictures are made again in the order
// desktop cover, Pocket PC cover, Ex Libris picture (on white).
void ChangeJpegQuality(Globals& globals, const std::string& text, RgbColor desktopColour,
                       RgbColor pocketPCColour);

// Sets the title and the author on a cover (the window does it in its font; the core has
// no fonts).
using CoverLettering = std::function<void(Bitmap24& cover, const std::string& title, const std::string& author)>;

// A cover for a book that has none: width x height pixels of colour, lettered when
// lettering is given, as JPEG at jpegQuality.
std::string TitleCoverJpeg(const std::string& title, const std::string& author, int width, int height,
                           RgbColor colour, int jpegQuality, const CoverLettering& lettering = {});

// Assembly run: each cover missing from the work folder (none was chosen) is made by
// TitleCoverJpeg on its background colour. Answers how many were made.
int WriteTitleCovers(const Globals& globals, const std::string& title, const std::string& author,
                     RgbColor desktopColour, RgbColor pocketPCColour, const CoverLettering& lettering = {});

// Assembly run: when the book is personalised, no Ex Libris file was chosen with Browse and
// the Ex Libris picture is shown, shown (the picture of the page's Ex Libris preview) is
// written to WorkFolder + "Ex Libris Image.jpg" (JPEG data unchanged, a bitmap at
// JpegQuality) and the run waits for the file. Answers whether it wrote the file.
bool WriteShownExLibrisPicture(const Globals& globals, const JpegPicture& shown);

// The built-in Ex Libris picture (":/pictures/welcome.jpg", 157 x 306), as JPEG data.
std::string BuiltInExLibrisJpeg();
// The JPEG data of the picture the Images page's Ex Libris preview shows: none while the
// picture is cleared (ExLibrisImageShown false); the picture file of the work folder when
// there is one that can be read within the decoding bounds; the built-in picture
// otherwise.
std::string ExLibrisPreviewJpeg(const Globals& globals);

}  // namespace quillory
