// The cover and Ex Libris pictures of the work folder: PrepareImageFile and the picture
// rules of the Images page's buttons, swatches and quality list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frontmatter/CoverImages.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "pictures/JpegMaker.h"
#include "support/TempDir.h"

namespace quillory {
namespace {

using test::Near;
using test::Show;

// Red lies far from both white and black, so Near with a small tolerance tells a pixel of the
// picture from a pixel of a band.
const RgbColor kRed{230, 20, 20};

// A work folder and a folder of chosen pictures, with the globals pointing at them.
struct PictureFolders {
    // Holds both folders below, so each test starts with an empty work folder and an empty
    // pictures folder.
    test::TempDir dir;
    // WorkFolder is set by the constructor; every other field keeps its default until a test sets
    // it.
    Globals globals;
    // Kept apart from the work folder so a chosen picture is copied or remade into it, not made in
    // place (only the in-place test writes its source into the work folder).
    std::string pictures;

    // Both paths end in "/" because callers append file names straight to them.
    PictureFolders() {
        globals.WorkFolder = dir.path() + "Temporary Ebook Files/";
        CreateFolder(globals.WorkFolder);
        pictures = dir.path() + "My Pictures/";
        CreateFolder(pictures);
    }
    // Writes the given JPEG bytes under the pictures folder and returns the full path, which tests
    // pass on as the source.
    std::string Chosen(const std::string& name, const std::string& jpeg) const {
        WriteFileBytes(pictures + name, jpeg);
        return pictures + name;
    }
    std::string Work(const PictureFile& picture) const { return globals.WorkFolder + picture.FileName; }
    std::string Read(const PictureFile& picture) const { return ReadFileBytes(Work(picture)); }
};

// 510 x 680 is the target size, so equal bytes at both qualities show no new encoding took place.
TEST(PrepareImageFile, APictureOfTheSizeIsCopiedByteForByteAtAnyQuality) {
    PictureFolders f;
    const std::string jpeg = test::MakeSolidJpeg(510, 680, kRed, 95);
    const std::string source = f.Chosen("exact.jpg", jpeg);
    for (const int quality : {76, 60}) {
        PrepareImageFile(source, kDesktopCoverPicture.FileName, 510, 680, kWhite, f.globals.WorkFolder, quality);
        EXPECT_EQ(f.Read(kDesktopCoverPicture), jpeg) << "quality " << quality;
    }
}

// Fitting 1000 x 500 into 510 wide scales by 0.51 to 255 rows; 680 - 255 = 425 rows of band, 212
// above and 213 below.
TEST(PrepareImageFile, AWidePictureGetsBandsOfTheColourAndIsEncodedAtTheQuality) {
    PictureFolders f;
    const std::string source = f.Chosen("wide.jpg", test::MakeSolidJpeg(1000, 500, kRed, 95));
    struct Case {
        RgbColor band;
        int quality, dc;
    };
    // Each case pairs a band colour with a quality and the luminance quantisation DC value
    // expected at that quality, so the check shows the file was encoded at the given quality, not
    // copied.
    for (const Case& c : {Case{kWhite, 76, 8}, Case{kBlack, 60, 13}}) {
        SCOPED_TRACE(Show(c.band));
        PrepareImageFile(source, kDesktopCoverPicture.FileName, 510, 680, c.band, f.globals.WorkFolder, c.quality);
        const std::string made = f.Read(kDesktopCoverPicture);
        EXPECT_EQ(test::LuminanceQuantDc(made), c.dc);
        const Bitmap24 b = LoadJpegFile(f.Work(kDesktopCoverPicture));
        ASSERT_EQ(b.Width(), 510);
        ASSERT_EQ(b.Height(), 680);
        // Rows 0-211 and 467-679 are the band; JPEG blurs only the 16-row blocks at the edges.
        for (const int y : {0, 100, 207, 480, 600, 679})
            EXPECT_TRUE(Near(b.Pixel(255, y), c.band, 3)) << "row " << y << " " << Show(b.Pixel(255, y));
        // Picture rows at least four rows inside the picture's first and last rows, 212 and 466.
        for (const int y : {216, 339, 462})
            EXPECT_TRUE(Near(b.Pixel(5, y), kRed, 6)) << "row " << y << " " << Show(b.Pixel(5, y));
    }
    // The picture before encoding has exactly 212 rows above and 213 below.
    const Bitmap24 fitted = LoadJpegFileFitted(source, 510, 680, kBlack);
    // The first picture row is read as the reference, then compared exactly with the last picture
    // row at the far column.
    const RgbColor inside = fitted.Pixel(0, 212);
    EXPECT_TRUE(Near(inside, kRed, 3));
    EXPECT_EQ(fitted.Pixel(0, 211), kBlack);
    EXPECT_EQ(fitted.Pixel(509, 466), inside);
    EXPECT_EQ(fitted.Pixel(509, 467), kBlack);
}

// A missing file and a folder path as the source must both leave the earlier cover untouched.
TEST(PrepareImageFile, DoesNothingWithoutASourceFileOrATargetName) {
    PictureFolders f;
    const std::string earlier = test::MakeSolidJpeg(510, 680, kRed);
    WriteFileBytes(f.Work(kDesktopCoverPicture), earlier);
    PrepareImageFile(f.pictures + "vanished.jpg", kDesktopCoverPicture.FileName, 510, 680, kWhite,
                     f.globals.WorkFolder, 76);
    PrepareImageFile(f.pictures, kDesktopCoverPicture.FileName, 510, 680, kWhite, f.globals.WorkFolder, 76);
    EXPECT_EQ(f.Read(kDesktopCoverPicture), earlier);
    const std::string source = f.Chosen("a.jpg", test::MakeSolidJpeg(100, 100, kRed));
    // An empty target name writes nothing, so the work folder still lists only the cover written
    // above.
    PrepareImageFile(source, "", 510, 680, kWhite, f.globals.WorkFolder, 76);
    EXPECT_EQ(ListFiles(f.globals.WorkFolder), std::vector<std::string>{kDesktopCoverPicture.FileName});
}

// A damaged file leaves no picture behind (the earlier one was replaced by the copy), and
// the error names the chosen file.
TEST(PrepareImageFile, ADamagedFileIsRefusedAndItsCopyRemoved) {
    // Each round first writes a fresh Pocket PC cover, so its removal is checked again for each
    // bad source.
    PictureFolders f;
    const std::string good = test::MakeSolidJpeg(800, 600, kRed);
    // A JPEG cut in half and a file that only begins like a GIF.
    for (const std::string& bad : {good.substr(0, good.size() / 2), std::string("GIF89a not a JPEG")}) {
        WriteFileBytes(f.Work(kPocketPCCoverPicture), test::MakeSolidJpeg(480, 240, kRed));
        // The chosen name carries an 8-bit character, and the message must quote it as given.
        const std::string source = f.Chosen("bad \xE9.jpg", bad);
        try {
            PrepareImageFile(source, kPocketPCCoverPicture.FileName, 480, 240, kWhite, f.globals.WorkFolder, 76);
            ADD_FAILURE() << "no error";
        } catch (const PlatformError& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + source + "\" could not be read as a JPEG picture"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(FileExists(f.Work(kPocketPCCoverPicture)));
    }
    // Of the right size but damaged: refused as well, not left as a "copy".
    const std::string exact = test::MakeSolidJpeg(480, 240, kRed);
    // At the exact target size such a file would be copied byte for byte, yet its cut end is still
    // refused.
    const std::string source = f.Chosen("cut.jpg", exact.substr(0, exact.size() - 40));
    EXPECT_THROW(
        PrepareImageFile(source, kPocketPCCoverPicture.FileName, 480, 240, kWhite, f.globals.WorkFolder, 76),
        PlatformError);
    EXPECT_FALSE(FileExists(f.Work(kPocketPCCoverPicture)));
}

// The target folder does not exist, so the copy fails and must raise an error.
TEST(PrepareImageFile, AFailedCopyIsAnErrorNotAnEndlessWait) {
    PictureFolders f;
    const std::string source = f.Chosen("a.jpg", test::MakeSolidJpeg(100, 100, kRed));
    EXPECT_THROW(PrepareImageFile(source, kDesktopCoverPicture.FileName, 510, 680, kWhite,
                                  f.dir.path() + "no such folder/", 76),
                 PlatformError);
}

// The source path is the target path itself; the result must still be refitted to 510 x 680.
TEST(PrepareImageFile, APictureChosenFromTheWorkFolderUnderItsOwnNameIsMadeInPlace) {
    PictureFolders f;
    WriteFileBytes(f.Work(kDesktopCoverPicture), test::MakeSolidJpeg(1000, 500, kRed));
    PrepareImageFile(f.Work(kDesktopCoverPicture), kDesktopCoverPicture.FileName, 510, 680, kWhite,
                     f.globals.WorkFolder, 76);
    const Bitmap24 b = LoadJpegFile(f.Work(kDesktopCoverPicture));
    EXPECT_EQ(b.Width(), 510);
    EXPECT_EQ(b.Height(), 680);
}

// Each kind keeps its own source and fills its own file at that file's size; the Ex Libris picture
// takes kExLibrisBrowseBackground rather than the swatch.
TEST(ImagesPageRules, BrowseMakesEachPictureWithItsSizeAndBackground) {
    PictureFolders f;
    // 400 x 100 gives bands in all three targets.
    const std::string source = f.Chosen("banner.jpg", test::MakeSolidJpeg(400, 100, kRed));
    const RgbColor swatch{0, 0, 128};
    struct Case {
        PictureKind kind;
        const PictureFile& picture;
        RgbColor band;
    };
    const Case cases[] = {{PictureKind::DesktopCover, kDesktopCoverPicture, swatch},
                          {PictureKind::PocketPCCover, kPocketPCCoverPicture, swatch},
                          {PictureKind::ExLibris, kExLibrisPicture, kExLibrisBrowseBackground}};
    // Set false first so the final check shows that choosing the Ex Libris picture turns it on.
    f.globals.ExLibrisImageShown = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture.FileName);
        ChoosePicture(f.globals, c.kind, source, swatch);
        EXPECT_EQ(PictureSource(f.globals, c.kind), source);
        EXPECT_EQ(f.globals.ImageFolder, f.pictures);
        const Bitmap24 b = LoadJpegFile(f.Work(c.picture));
        ASSERT_EQ(b.Width(), c.picture.Width);
        ASSERT_EQ(b.Height(), c.picture.Height);
        // The corner pixel lies in a band for all three targets.
        EXPECT_TRUE(Near(b.Pixel(2, 2), c.band, 2)) << Show(b.Pixel(2, 2));
    }
    EXPECT_TRUE(f.globals.ExLibrisImageShown);
}

// A good source is stored first, so the test shows a failed choice clears the earlier source, not
// merely leaves it unset.
TEST(ImagesPageRules, BrowseOnADamagedFileForgetsIt) {
    PictureFolders f;
    f.globals.DesktopCoverSource = f.Chosen("good.jpg", test::MakeSolidJpeg(100, 100, kRed));
    EXPECT_THROW(ChoosePicture(f.globals, PictureKind::DesktopCover, f.Chosen("bad.jpg", "nonsense"), kWhite),
                 PlatformError);
    EXPECT_EQ(f.globals.DesktopCoverSource, "");
    EXPECT_FALSE(FileExists(f.Work(kDesktopCoverPicture)));
    // A later colour change then has nothing to make (and raises nothing).
    RemakeCoverPicture(f.globals, PictureKind::DesktopCover, kBlack);
    EXPECT_FALSE(FileExists(f.Work(kDesktopCoverPicture)));
}

// The remake uses the stored source, and the corner pixel shows the new band colour.
TEST(ImagesPageRules, SwatchColourRemakesTheCover) {
    PictureFolders f;
    const std::string source = f.Chosen("wide.jpg", test::MakeSolidJpeg(1000, 500, kRed));
    ChoosePicture(f.globals, PictureKind::DesktopCover, source, kWhite);
    EXPECT_TRUE(Near(LoadJpegFile(f.Work(kDesktopCoverPicture)).Pixel(0, 0), kWhite, 2));
    RemakeCoverPicture(f.globals, PictureKind::DesktopCover, kBlack);
    EXPECT_TRUE(Near(LoadJpegFile(f.Work(kDesktopCoverPicture)).Pixel(0, 0), kBlack, 2));
    // No Pocket PC cover chosen: its swatch makes nothing.
    RemakeCoverPicture(f.globals, PictureKind::PocketPCCover, kBlack);
    EXPECT_FALSE(FileExists(f.Work(kPocketPCCoverPicture)));
}

TEST(ImagesPageRules, SmallestSizeRemakesEveryChosenPictureAtSixtyAndTheExLibrisOnWhite) {
    PictureFolders f;
    const std::string source = f.Chosen("banner.jpg", test::MakeSolidJpeg(400, 100, kRed));
    const RgbColor desktop{0, 90, 0}, pocket{0, 0, 90};
    ChoosePicture(f.globals, PictureKind::DesktopCover, source, desktop);
    ChoosePicture(f.globals, PictureKind::PocketPCCover, source, pocket);
    ChoosePicture(f.globals, PictureKind::ExLibris, source, desktop);
    // A pixel in the band; a blue of at most 252 shows it was not white before the quality change.
    const RgbColor exLibrisBefore = LoadJpegFile(f.Work(kExLibrisPicture)).Pixel(80, 20);
    EXPECT_LE(exLibrisBefore.Blue, 252) << Show(exLibrisBefore);

    // The quality change remakes every chosen picture: covers keep their passed colours, the Ex
    // Libris is made on white.
    ChangeJpegQuality(f.globals, "smallest size", desktop, pocket);
    EXPECT_EQ(f.globals.JpegQuality, 60);
    for (const PictureFile* picture : {&kDesktopCoverPicture, &kPocketPCCoverPicture, &kExLibrisPicture})
        EXPECT_EQ(test::LuminanceQuantDc(f.Read(*picture)), 13) << picture->FileName;
    EXPECT_TRUE(Near(LoadJpegFile(f.Work(kDesktopCoverPicture)).Pixel(0, 0), desktop, 2));
    EXPECT_TRUE(Near(LoadJpegFile(f.Work(kPocketPCCoverPicture)).Pixel(0, 0), pocket, 2));
    const RgbColor exLibrisAfter = LoadJpegFile(f.Work(kExLibrisPicture)).Pixel(80, 20);
    EXPECT_TRUE(Near(exLibrisAfter, kWhite, 1)) << Show(exLibrisAfter);

    // An unknown option text leaves the quality at 60; "highest quality" sets 76 and re-encodes
    // with DC 8.
    ChangeJpegQuality(f.globals, "something else", desktop, pocket);
    EXPECT_EQ(f.globals.JpegQuality, 60);
    ChangeJpegQuality(f.globals, "highest quality", desktop, pocket);
    EXPECT_EQ(f.globals.JpegQuality, 76);
    EXPECT_EQ(test::LuminanceQuantDc(f.Read(kDesktopCoverPicture)), 8);
}

// After Default neither a swatch change nor a quality change may bring the cover back, since its
// source is empty.
TEST(ImagesPageRules, DefaultOnACoverRemovesItForGood) {
    PictureFolders f;
    const std::string source = f.Chosen("wide.jpg", test::MakeSolidJpeg(1000, 500, kRed));
    for (const PictureKind kind : {PictureKind::DesktopCover, PictureKind::PocketPCCover}) {
        ChoosePicture(f.globals, kind, source, kWhite);
        ASSERT_TRUE(FileExists(f.Work(PictureFileOf(kind))));
        DefaultCoverPicture(f.globals, kind);
        EXPECT_FALSE(FileExists(f.Work(PictureFileOf(kind))));
        EXPECT_EQ(PictureSource(f.globals, kind), "");
        RemakeCoverPicture(f.globals, kind, kBlack);
        ChangeJpegQuality(f.globals, "smallest size", kWhite, kWhite);
        EXPECT_FALSE(FileExists(f.Work(PictureFileOf(kind))));
    }
}

// Clear turns the Ex Libris picture off and removes its file; Default turns it on, empties the
// source and keeps the file.
TEST(ImagesPageRules, ClearAndDefaultOfTheExLibrisPicture) {
    PictureFolders f;
    ChoosePicture(f.globals, PictureKind::ExLibris, f.Chosen("e.jpg", test::MakeSolidJpeg(157, 306, kRed)), kWhite);
    ClearExLibrisPicture(f.globals);
    EXPECT_FALSE(f.globals.ExLibrisImageShown);
    EXPECT_EQ(f.globals.ExLibrisImageSource, "");
    EXPECT_FALSE(FileExists(f.Work(kExLibrisPicture)));

    ChoosePicture(f.globals, PictureKind::ExLibris, f.Chosen("e.jpg", test::MakeSolidJpeg(157, 306, kRed)), kWhite);
    f.globals.ExLibrisImageShown = false;
    DefaultExLibrisPicture(f.globals);
    EXPECT_TRUE(f.globals.ExLibrisImageShown);
    EXPECT_EQ(f.globals.ExLibrisImageSource, "");
    EXPECT_TRUE(FileExists(f.Work(kExLibrisPicture)));  // replaced by the assembly run
}

// A cover saved in the source folder is copied in; an Ex Libris file already in the work folder is
// kept over the saved one, and a cover absent there stays absent.
TEST(ImagesPageRules, EnteringThePageBringsBackPicturesOfTheSourceFolder) {
    PictureFolders f;
    f.globals.SourceFolder = f.pictures;
    const std::string savedDesktop = f.Chosen(kDesktopCoverPicture.FileName, "saved desktop");
    f.Chosen(kExLibrisPicture.FileName, "saved ex libris");
    WriteFileBytes(f.Work(kExLibrisPicture), "made here");
    CopyPicturesFromSourceFolder(f.globals);
    EXPECT_EQ(f.Read(kDesktopCoverPicture), "saved desktop");
    EXPECT_FALSE(FileExists(f.Work(kPocketPCCoverPicture)));
    EXPECT_EQ(f.Read(kExLibrisPicture), "made here");
}

// Written only when the book is personalized, no file was chosen and the picture is shown.
TEST(AssemblyExLibrisPicture, TheShownPictureIsWrittenOnlyWhenNoFileWasChosen) {
    const std::string welcome = test::MakeSolidJpeg(157, 306, kRed, 90);
    struct Case {
        bool personalize;
        const char* source;
        bool shown;
        bool written;
    };
    const Case cases[] = {{true, "", true, true},
                          {false, "", true, false},
                          {true, "/pictures/chosen.jpg", true, false},
                          {true, "", false, false}};
    // A fresh work folder for each case, so a file written in one case cannot count for the next.
    for (const Case& c : cases) {
        PictureFolders f;
        f.globals.PersonalizeEbook = c.personalize;
        f.globals.ExLibrisImageSource = c.source;
        f.globals.ExLibrisImageShown = c.shown;
        EXPECT_EQ(WriteShownExLibrisPicture(f.globals, JpegPicture::FromJpegData(welcome)), c.written);
        EXPECT_EQ(FileExists(f.Work(kExLibrisPicture)), c.written);
        if (c.written) {
            EXPECT_EQ(f.Read(kExLibrisPicture), welcome);  // JPEG data unchanged
        }
    }
    PictureFolders f;
    f.globals.JpegQuality = 60;
    f.globals.ExLibrisImageShown = true;
    // A bitmap has no JPEG data of its own, so it is encoded at JpegQuality, here 60, giving the
    // DC value 13.
    EXPECT_TRUE(WriteShownExLibrisPicture(f.globals, JpegPicture::FromBitmap(Bitmap24(157, 306, kRed))));
    EXPECT_EQ(test::LuminanceQuantDc(f.Read(kExLibrisPicture)), 13);
}

}  // namespace
}  // namespace quillory
