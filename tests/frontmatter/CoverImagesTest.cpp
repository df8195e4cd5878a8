// The cover and Ex Libris pictures of the work folder: PrepareImageFile and the picture
// rules of the Images page's buttons, swatches and quality list.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <cstdlib>
#include <functional>
#include <vector>
#include <cstring>
#include <fstream>
#include <string>

#include "frontmatter/CoverImages.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "frontmatter/JpegMaker.h"
#include "support/TempDir.h"

namespace quillory {
namespace {

using test::Near;
using test::Show;

const RgbColor kRed{230, 20, 20};

// A work folder and a folder of chosen pictures, with the globals pointing at them.
struct PictureFolders {
    test::TempDir dir;
    Globals globals;
    std::string pictures;

    PictureFolders() {
        globals.WorkFolder = dir.path() + "Temporary Ebook Files/";
        CreateFolder(globals.WorkFolder);
        pictures = dir.path() + "My Pictures/";
        CreateFolder(pictures);
    }
    std::string Chosen(const std::string& name, const std::string& jpeg) const {
        WriteFileBytes(pictures + name, jpeg);
        return pictures + name;
    }
    std::string Work(const PictureFile& picture) const { return globals.WorkFolder + picture.FileName; }
    std::string Read(const PictureFile& picture) const { return ReadFileBytes(Work(picture)); }
};

TEST(PrepareImageFile, APictureOfTheSizeIsCopiedByteForByteAtAnyQuality) {
    PictureFolders f;
    const std::string jpeg = test::MakeSolidJpeg(510, 680, kRed, 95);
    const std::string source = f.Chosen("exact.jpg", jpeg);
    for (const int quality : {76, 60}) {
        PrepareImageFile(source, kDesktopCoverPicture.FileName, 510, 680, kWhite, f.globals.WorkFolder, quality);
        EXPECT_EQ(f.Read(kDesktopCoverPicture), jpeg) << "quality " << quality;
    }
}

TEST(PrepareImageFile, AWidePictureGetsBandsOfTheColourAndIsEncodedAtTheQuality) {
    PictureFolders f;
    const std::string source = f.Chosen("wide.jpg", test::MakeSolidJpeg(1000, 500, kRed, 95));
    struct Case {
        RgbColor band;
        int quality, dc;
    };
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
        for (const int y : {216, 339, 462})
            EXPECT_TRUE(Near(b.Pixel(5, y), kRed, 6)) << "row " << y << " " << Show(b.Pixel(5, y));
    }
    // The picture before encoding has exactly 212 rows above and 213 below.
    const Bitmap24 fitted = LoadJpegFileFitted(source, 510, 680, kBlack);
    const RgbColor inside = fitted.Pixel(0, 212);
    EXPECT_TRUE(Near(inside, kRed, 3));
    EXPECT_EQ(fitted.Pixel(0, 211), kBlack);
    EXPECT_EQ(fitted.Pixel(509, 466), inside);
    EXPECT_EQ(fitted.Pixel(509, 467), kBlack);
}

// A book without a chosen cover gets one of each size on its colour; a chosen one stays.
TEST(TitleCovers, MadeForTheCoversNotChosen) {
    PictureFolders f;
    const std::string chosen = test::MakeSolidJpeg(510, 680, kRed, 90);
    WriteFileBytes(f.Work(kDesktopCoverPicture), chosen);
    std::vector<std::string> lettered;
    const CoverLettering lettering = [&](Bitmap24& cover, const std::string& title, const std::string& author) {
        lettered.push_back(title + " / " + author + " " + std::to_string(cover.Width()));
        for (int y = 112; y < 128; ++y)
            for (int x = 224; x < 256; ++x) cover.SetPixel(x, y, kRed);  // the lettering's mark
    };
    EXPECT_EQ(WriteTitleCovers(f.globals, "A Title", "An Author", kWhite, kBlack, lettering), 1);
    EXPECT_EQ(lettered, (std::vector<std::string>{"A Title / An Author 480"}));
    EXPECT_EQ(f.Read(kDesktopCoverPicture), chosen);
    const Bitmap24 b = LoadJpegFile(f.Work(kPocketPCCoverPicture));
    ASSERT_EQ(b.Width(), 480);
    ASSERT_EQ(b.Height(), 240);
    EXPECT_TRUE(Near(b.Pixel(2, 2), kBlack, 3)) << Show(b.Pixel(2, 2));
    EXPECT_TRUE(Near(b.Pixel(240, 120), kRed, 12)) << Show(b.Pixel(240, 120));
    EXPECT_EQ(WriteTitleCovers(f.globals, "A Title", "An Author", kWhite, kBlack), 0);
}

TEST(PrepareImageFile, DoesNothingWithoutASourceFileOrATargetName) {
    PictureFolders f;
    const std::string earlier = test::MakeSolidJpeg(510, 680, kRed);
    WriteFileBytes(f.Work(kDesktopCoverPicture), earlier);
    PrepareImageFile(f.pictures + "vanished.jpg", kDesktopCoverPicture.FileName, 510, 680, kWhite,
                     f.globals.WorkFolder, 76);
    PrepareImageFile(f.pictures, kDesktopCoverPicture.FileName, 510, 680, kWhite, f.globals.WorkFolder, 76);
    EXPECT_EQ(f.Read(kDesktopCoverPicture), earlier);
    const std::string source = f.Chosen("a.jpg", test::MakeSolidJpeg(100, 100, kRed));
    PrepareImageFile(source, "", 510, 680, kWhite, f.globals.WorkFolder, 76);
    EXPECT_EQ(ListFiles(f.globals.WorkFolder), std::vector<std::string>{kDesktopCoverPicture.FileName});
}

// A damaged file leaves no picture behind (the earlier one was replaced by the copy), and
// the error names the chosen file.
TEST(PrepareImageFile, ADamagedFileIsRefusedAndItsCopyRemoved) {
    PictureFolders f;
    const std::string good = test::MakeSolidJpeg(800, 600, kRed);
    for (const std::string& bad : {good.substr(0, good.size() / 2), std::string("GIF89a not a JPEG")}) {
        WriteFileBytes(f.Work(kPocketPCCoverPicture), test::MakeSolidJpeg(480, 240, kRed));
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
    const std::string source = f.Chosen("cut.jpg", exact.substr(0, exact.size() - 40));
    EXPECT_THROW(
        PrepareImageFile(source, kPocketPCCoverPicture.FileName, 480, 240, kWhite, f.globals.WorkFolder, 76),
        PlatformError);
    EXPECT_FALSE(FileExists(f.Work(kPocketPCCoverPicture)));
}

// A real picture made by libjpeg whose frame header is made to claim width x height,
// optionally cut `cutInScan` bytes after the start of its first scan's data.
std::string ForgedJpeg(test::JpegKind kind, int width, int height, int cutInScan) {
    test::JpegRecipe r;
    r.Kind = kind;
    r.Width = 64;
    r.Height = 48;
    r.Rgb = test::NoisePixel;
    std::string jpeg = test::MakeJpeg(r);
    const std::size_t sof = jpeg.find(kind == test::JpegKind::Progressive ? "\xFF\xC2" : "\xFF\xC0");
    if (sof == std::string::npos) throw std::runtime_error("no frame header");
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height & 0xFF);
    jpeg[sof + 7] = static_cast<char>(width >> 8);
    jpeg[sof + 8] = static_cast<char>(width & 0xFF);
    if (cutInScan > 0) {
        const std::size_t sos = jpeg.find("\xFF\xDA");
        const std::size_t length = (static_cast<unsigned char>(jpeg[sos + 2]) << 8) | static_cast<unsigned char>(jpeg[sos + 3]);
        jpeg.resize(sos + 2 + length + static_cast<std::size_t>(cutInScan));
    }
    return jpeg;
}

// The virtual memory the process holds now, in bytes.
long long VirtualMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::atoll(line.c_str() + 7) * 1024;
    return 0;
}

// What PrepareImageFile did in a child process held to the decoding budget plus some room
// (address space) and a minute of processor time: a regression that allocates what the
// header claims, or decodes for ages, kills the child and fails the test, not the machine.
struct ChildOutcome {
    bool exited = false;  // ended by itself, not by a signal
    int code = -1;        // 0: PlatformError, 1: no error, 2: another exception
    std::string message;
};

ChildOutcome PrepareInBoundedChild(const std::string& source, const std::string& workFolder) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const rlim_t room = static_cast<rlim_t>(VirtualMemory() + kJpegMemoryBudget + (192LL << 20));
        const rlimit memory{room, room};
        const rlimit cpu{60, 60};
        setrlimit(RLIMIT_AS, &memory);
        setrlimit(RLIMIT_CPU, &cpu);
        int code = 1;
        std::string message;
        try {
            PrepareImageFile(source, kDesktopCoverPicture.FileName, 510, 680, kWhite, workFolder, 76);
        } catch (const PlatformError& e) {
            code = 0;
            message = e.what();
        } catch (const std::exception& e) {
            code = 2;
            message = e.what();
        }
        if (write(fds[1], message.data(), message.size()) < 0) code = 3;
        _exit(code);
    }
    close(fds[1]);
    ChildOutcome outcome;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) outcome.message.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return outcome;
    outcome.exited = WIFEXITED(status);
    outcome.code = outcome.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
    return outcome;
}

// Tiny files whose headers claim huge pictures are refused from the header, naming the
// file and the claimed size; pictures within the bounds that are cut short are decoded as
// far as they go and refused as damaged. Either way the memory stays within the budget
// and the work folder keeps no copy.
TEST(PrepareImageFile, ForgedHugePicturesAreRefusedWithinTheBudget) {
    using test::JpegKind;
    struct Case {
        const char* what;
        JpegKind kind;
        int width, height, cut;
        const char* expected;
    };
    const Case cases[] = {
        {"progressive 65500 x 65500, cut in its first scan", JpegKind::Progressive, 65500, 65500, 64,
         "claims to hold a picture of 65500 x 65500 pixels (4290 megapixels)"},
        {"progressive 16000 x 16000, cut", JpegKind::Progressive, 16000, 16000, 64,
         "claims to hold a picture of 16000 x 16000 pixels"},
        {"baseline 65500 x 65500, whole", JpegKind::Baseline, 65500, 65500, 0,
         "claims to hold a picture of 65500 x 65500 pixels"},
        {"progressive 10000 x 10000: few pixels enough, too many coefficients", JpegKind::Progressive, 10000,
         10000, 64, "claims to hold a picture of 10000 x 10000 pixels"},
        {"progressive 6000 x 6000 within the budget, cut", JpegKind::Progressive, 6000, 6000, 64,
         "could not be read as a JPEG picture"},
        {"baseline 12000 x 12000 within the bounds, cut", JpegKind::Baseline, 12000, 12000, 64,
         "could not be read as a JPEG picture"},
    };
    PictureFolders f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = f.Chosen("forged \xE9.jpg", ForgedJpeg(c.kind, c.width, c.height, c.cut));
        EXPECT_LT(ReadFileBytes(source).size(), 5000u);  // a few kilobytes at most
        const ChildOutcome outcome = PrepareInBoundedChild(source, f.globals.WorkFolder);
        ASSERT_TRUE(outcome.exited) << "the child was killed by signal " << -outcome.code;
        EXPECT_EQ(outcome.code, 0) << outcome.message;
        EXPECT_NE(outcome.message.find("The file \"" + source + "\" "), std::string::npos) << outcome.message;
        EXPECT_NE(outcome.message.find(c.expected), std::string::npos) << outcome.message;
        EXPECT_FALSE(FileExists(f.Work(kDesktopCoverPicture)));
    }
}

// A PNG picture in memory: width x height pixels of format (PNG_FORMAT_RGBA, _GRAY, ...),
// each pixel's channels given by pixel(x, y).
std::string MakePng(int width, int height, png_uint_32 format,
                    const std::function<std::vector<std::uint8_t>(int, int)>& pixel) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (const std::uint8_t c : pixel(x, y)) pixels.push_back(c);
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string png(size, '\0');
    png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr);
    png.resize(size);
    return png;
}

// The first bytes of a PNG file whose header claims width x height pixels, cut where the
// picture data begins.
std::string ForgedPngHeader(std::uint32_t width, std::uint32_t height) {
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::string chunk = "IHDR" + be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    std::uint32_t crc = 0xFFFFFFFFu;  // CRC-32 of the chunk type and data
    for (const char c : chunk) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The picture data begins, and the file ends.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + chunk + be32(~crc) + be32(100000) + "IDAT\x78\x9c";
}

// A PNG picture becomes a JPEG cover of the edition's size like a JPEG picture; its
// transparent parts lie on the chosen colour, and one of the size is encoded too (a
// .jpg file of PNG bytes would be no cover).
TEST(PrepareImageFile, APngPictureBecomesAJpegCover) {
    PictureFolders f;
    // 200 x 100: the left half opaque blue, the right half transparent.
    const std::string halfClear = MakePng(200, 100, PNG_FORMAT_RGBA, [](int x, int) {
        return x < 100 ? std::vector<std::uint8_t>{20, 40, 220, 255} : std::vector<std::uint8_t>{0, 0, 0, 0};
    });
    const std::string grey = MakePng(480, 240, PNG_FORMAT_GRAY, [](int, int) { return std::vector<std::uint8_t>{128}; });
    struct Case {
        const char* what;
        std::string png;
        const PictureFile& picture;
        std::vector<std::pair<std::pair<int, int>, RgbColor>> pixels;  // (x, y) and the colour there
    };
    const Case cases[] = {
        {"half transparent, fitted", halfClear, kDesktopCoverPicture,
         {{{5, 5}, kRed}, {{100, 340}, RgbColor{20, 40, 220}}, {{400, 340}, kRed}, {{255, 675}, kRed}}},
        {"grey, of the size", grey, kPocketPCCoverPicture, {{{10, 10}, RgbColor{128, 128, 128}}, {{470, 230}, RgbColor{128, 128, 128}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = f.Chosen("cover \xE9.png", c.png);
        PrepareImageFile(source, c.picture.FileName, c.picture.Width, c.picture.Height, kRed, f.globals.WorkFolder, 76);
        const Bitmap24 made = LoadJpegFile(f.Work(c.picture));
        ASSERT_EQ(made.Width(), c.picture.Width);
        ASSERT_EQ(made.Height(), c.picture.Height);
        for (const auto& [at, colour] : c.pixels)
            EXPECT_TRUE(Near(made.Pixel(at.first, at.second), colour, 8))
                << at.first << "," << at.second << " " << Show(made.Pixel(at.first, at.second));
    }
}

// A damaged PNG picture is refused with its name, and no picture is left behind; a header
// that claims a giant picture is refused before anything large is allocated.
TEST(PrepareImageFile, ADamagedOrGiantPngPictureIsRefused) {
    PictureFolders f;
    const std::string good = MakePng(300, 300, PNG_FORMAT_RGB, [](int x, int y) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7};
    });
    const std::pair<std::string, const char*> cases[] = {
        {good.substr(0, good.size() / 2), "could not be read as a PNG picture"},
        {ForgedPngHeader(65000, 65000), "claims to hold a picture of 65000 x 65000 pixels"},
        {ForgedPngHeader(0, 10), "could not be read as a PNG picture"},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(expected);
        const std::string source = f.Chosen("bad.png", bytes);
        const ChildOutcome outcome = PrepareInBoundedChild(source, f.globals.WorkFolder);
        ASSERT_TRUE(outcome.exited) << "the child was killed by signal " << -outcome.code;
        EXPECT_EQ(outcome.code, 0) << outcome.message;
        EXPECT_NE(outcome.message.find("The file \"" + source + "\" "), std::string::npos) << outcome.message;
        EXPECT_NE(outcome.message.find(expected), std::string::npos) << outcome.message;
        EXPECT_FALSE(FileExists(f.Work(kDesktopCoverPicture)));
    }
}

TEST(PrepareImageFile, AFailedCopyIsAnErrorNotAnEndlessWait) {
    PictureFolders f;
    const std::string source = f.Chosen("a.jpg", test::MakeSolidJpeg(100, 100, kRed));
    EXPECT_THROW(PrepareImageFile(source, kDesktopCoverPicture.FileName, 510, 680, kWhite,
                                  f.dir.path() + "no such folder/", 76),
                 PlatformError);
}

TEST(PrepareImageFile, APictureChosenFromTheWorkFolderUnderItsOwnNameIsMadeInPlace) {
    PictureFolders f;
    WriteFileBytes(f.Work(kDesktopCoverPicture), test::MakeSolidJpeg(1000, 500, kRed));
    PrepareImageFile(f.Work(kDesktopCoverPicture), kDesktopCoverPicture.FileName, 510, 680, kWhite,
                     f.globals.WorkFolder, 76);
    const Bitmap24 b = LoadJpegFile(f.Work(kDesktopCoverPicture));
    EXPECT_EQ(b.Width(), 510);
    EXPECT_EQ(b.Height(), 680);
}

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
    f.globals.ExLibrisImageShown = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture.FileName);
        ChoosePicture(f.globals, c.kind, source, swatch);
        EXPECT_EQ(PictureSource(f.globals, c.kind), source);
        EXPECT_EQ(f.globals.ImageFolder, f.pictures);
        const Bitmap24 b = LoadJpegFile(f.Work(c.picture));
        ASSERT_EQ(b.Width(), c.picture.Width);
        ASSERT_EQ(b.Height(), c.picture.Height);
        EXPECT_TRUE(Near(b.Pixel(2, 2), c.band, 2)) << Show(b.Pixel(2, 2));
    }
    EXPECT_TRUE(f.globals.ExLibrisImageShown);
}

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
    const RgbColor exLibrisBefore = LoadJpegFile(f.Work(kExLibrisPicture)).Pixel(80, 20);
    EXPECT_LE(exLibrisBefore.Blue, 252) << Show(exLibrisBefore);

    ChangeJpegQuality(f.globals, "smallest size", desktop, pocket);
    EXPECT_EQ(f.globals.JpegQuality, 60);
    for (const PictureFile* picture : {&kDesktopCoverPicture, &kPocketPCCoverPicture, &kExLibrisPicture})
        EXPECT_EQ(test::LuminanceQuantDc(f.Read(*picture)), 13) << picture->FileName;
    EXPECT_TRUE(Near(LoadJpegFile(f.Work(kDesktopCoverPicture)).Pixel(0, 0), desktop, 2));
    EXPECT_TRUE(Near(LoadJpegFile(f.Work(kPocketPCCoverPicture)).Pixel(0, 0), pocket, 2));
    const RgbColor exLibrisAfter = LoadJpegFile(f.Work(kExLibrisPicture)).Pixel(80, 20);
    EXPECT_TRUE(Near(exLibrisAfter, kWhite, 1)) << Show(exLibrisAfter);

    ChangeJpegQuality(f.globals, "something else", desktop, pocket);
    EXPECT_EQ(f.globals.JpegQuality, 60);
    ChangeJpegQuality(f.globals, "highest quality", desktop, pocket);
    EXPECT_EQ(f.globals.JpegQuality, 76);
    EXPECT_EQ(test::LuminanceQuantDc(f.Read(kDesktopCoverPicture)), 8);
}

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
    for (const Case& c : cases) {
        PictureFolders f;
        f.globals.PersonalizeEbook = c.personalize;
        f.globals.ExLibrisName = "Ann Reader";  // a name of the reader's own: the page is added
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
    f.globals.ExLibrisName = "Ann Reader";
    f.globals.ExLibrisImageShown = true;
    EXPECT_TRUE(WriteShownExLibrisPicture(f.globals, JpegPicture::FromBitmap(Bitmap24(157, 306, kRed))));
    EXPECT_EQ(test::LuminanceQuantDc(f.Read(kExLibrisPicture)), 13);
}

}  // namespace
}  // namespace quillory
