// The picture layer: decoding every kind of JPEG, compressing at a quality, the fitting
// arithmetic, the plain stretch and its row-by-row form, and refusal of damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frontmatter/Pictures.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "frontmatter/JpegMaker.h"
#include "support/TempDir.h"

namespace quillory {
namespace {

using test::JpegKind;
using test::JpegRecipe;
using test::MakeJpeg;

// Each pixel names its own place: red and green are x and y modulo 256, blue holds the
// high bits of both.
RgbColor PlacePixel(int x, int y) {
    return {static_cast<std::uint8_t>(x & 255), static_cast<std::uint8_t>(y & 255),
            static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 4))};
}
int PlaceX(RgbColor c) { return c.Red | ((c.Blue & 15) << 8); }
int PlaceY(RgbColor c) { return c.Green | ((c.Blue >> 4) << 8); }

Bitmap24 PlaceBitmap(int w, int h) {
    Bitmap24 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, PlacePixel(x, y));
    return b;
}

using test::Near;
using test::Show;

TEST(FitRectangle, PlacesThePictureAsTheArithmeticSays) {
    struct Case {
        int w0, h0, W, H;
        FitPlacement expected;
    };
    const Case cases[] = {
        {1000, 500, 510, 680, {0, 212, 510, 255}},
        {500, 1000, 510, 680, {85, 0, 340, 680}},
        {640, 480, 157, 306, {0, 94, 157, 117}},
        // 510 * (700 / 1000.0) is just below 357 in extended precision (a double product
        // rounds up to 357).
        {1000, 700, 510, 680, {0, 162, 510, 356}},
        // Smaller pictures are enlarged the same way.
        {100, 50, 510, 680, {0, 212, 510, 255}},
        {30, 20, 480, 240, {60, 0, 360, 240}},
        // Exact proportions still lose a row: 510 * (80 / 60.0) truncates to 679.
        {60, 80, 510, 680, {0, 0, 510, 679}},
        // So thin that nothing is left of it: the area is all background.
        {10000, 1, 157, 306, {0, 153, 157, 0}},
    };
    for (const Case& c : cases) {
        const FitPlacement p = FitRectangle(c.w0, c.h0, c.W, c.H);
        EXPECT_EQ(p, c.expected) << c.w0 << "x" << c.h0 << " into " << c.W << "x" << c.H << " gave " << p.Width
                                 << "x" << p.Height << " at " << p.Left << "," << p.Top;
    }
}

TEST(FitBitmap, StretchesWithoutSmoothingAndCentresOnTheColour) {
    struct Case {
        int w0, h0, W, H;
    };
    const Case cases[] = {{1000, 500, 510, 680}, {500, 1000, 510, 680}, {640, 480, 157, 306},
                          {1000, 700, 510, 680}, {30, 20, 157, 306},    {37, 91, 480, 240}};
    const RgbColor band{9, 250, 3};  // never a place colour of these small pictures
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w0) + "x" + std::to_string(c.h0) + " into " + std::to_string(c.W) + "x" +
                     std::to_string(c.H));
        Bitmap24 b = PlaceBitmap(c.w0, c.h0);
        FitBitmap(b, c.W, c.H, band);
        ASSERT_EQ(b.Width(), c.W);
        ASSERT_EQ(b.Height(), c.H);
        const FitPlacement p = FitRectangle(c.w0, c.h0, c.W, c.H);
        int wrong = 0;
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x) {
                const RgbColor got = b.Pixel(x, y);
                const bool inside = x >= p.Left && x < p.Left + p.Width && y >= p.Top && y < p.Top + p.Height;
                if (!inside) {
                    wrong += got != band;
                    continue;
                }
                const long long dx = x - p.Left, dy = y - p.Top;
                wrong += PlaceX(got) != dx * c.w0 / p.Width || PlaceY(got) != dy * c.h0 / p.Height;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(FitBitmap, BandsOfTheWidePictureAndHandPickedSamples) {
    Bitmap24 b = PlaceBitmap(1000, 500);
    FitBitmap(b, 510, 680, kBlack);
    // Top band 212 rows, bottom band 213 rows.
    EXPECT_EQ(b.Pixel(0, 211), kBlack);
    EXPECT_EQ(b.Pixel(1, 212), PlacePixel(1, 0));
    EXPECT_EQ(b.Pixel(509, 466), PlacePixel(998, 498));
    EXPECT_EQ(b.Pixel(509, 467), kBlack);
    EXPECT_EQ(b.Pixel(1, 213), PlacePixel(1, 1));
    EXPECT_EQ(b.Pixel(255, 212 + 127), PlacePixel(500, 249));
}

TEST(FitBitmap, LeavesAnEmptyBitmapOrOneOfTheSizeAlone) {
    Bitmap24 empty;
    FitBitmap(empty, 510, 680, kWhite);
    EXPECT_TRUE(empty.Empty());
    Bitmap24 same = PlaceBitmap(157, 306);
    const Bitmap24 before = same;
    FitBitmap(same, 157, 306, kBlack);
    EXPECT_EQ(same, before);
}

// Decoding: each kind of file gives the colours that were put in.
TEST(JpegDecoding, EveryKindComesOutAsRgb) {
    // Four 32 x 24 quadrants of distinct colours (inks for the four-channel kinds).
    const RgbColor rgbQuadrants[4] = {{220, 30, 30}, {30, 200, 40}, {40, 40, 210}, {240, 240, 60}};
    const test::Inks inkQuadrants[4] = {{0, 255, 255, 0}, {255, 0, 255, 0}, {0, 0, 0, 128}, {0, 128, 255, 64}};
    auto quadrant = [](int x, int y) { return (x >= 32 ? 1 : 0) + (y >= 24 ? 2 : 0); };
    auto fromInks = [](test::Inks k) {
        auto ch = [&](unsigned char ink) {
            return static_cast<std::uint8_t>(((255u - ink) * (255u - k.K) + 127) / 255);
        };
        return RgbColor{ch(k.C), ch(k.M), ch(k.Y)};
    };
    const JpegKind kinds[] = {JpegKind::Baseline,  JpegKind::Progressive, JpegKind::Grey,
                              JpegKind::CmykAdobe, JpegKind::CmykPlain,   JpegKind::Ycck};
    test::TempDir dir;
    for (const JpegKind kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        JpegRecipe r;
        r.Kind = kind;
        r.Rgb = [&](int x, int y) { return rgbQuadrants[quadrant(x, y)]; };
        r.Cmyk = [&](int x, int y) { return inkQuadrants[quadrant(x, y)]; };
        const std::string path = dir.write("p.jpg", MakeJpeg(r));
        const Bitmap24 b = LoadJpegFile(path);
        ASSERT_EQ(b.Width(), 64);
        ASSERT_EQ(b.Height(), 48);
        for (int q = 0; q < 4; ++q) {
            const int x = (q & 1) ? 48 : 16, y = (q & 2) ? 36 : 12;  // quadrant centres
            RgbColor want = rgbQuadrants[q];
            if (kind == JpegKind::Grey) want = {want.Red, want.Red, want.Red};
            if (kind == JpegKind::CmykAdobe || kind == JpegKind::CmykPlain || kind == JpegKind::Ycck)
                want = fromInks(inkQuadrants[q]);
            EXPECT_TRUE(Near(b.Pixel(x, y), want, 4)) << "quadrant " << q << ": " << Show(b.Pixel(x, y))
                                                      << " instead of " << Show(want);
        }
    }
}

// The row-by-row fit gives exactly the pixels of the whole decode followed by FitBitmap.
TEST(JpegDecoding, FittingWhileDecodingMatchesTheWholePicture) {
    struct Case {
        JpegKind kind;
        int w0, h0, W, H;
    };
    const Case cases[] = {
        {JpegKind::Baseline, 1000, 500, 510, 680}, {JpegKind::Baseline, 333, 999, 510, 680},
        {JpegKind::Progressive, 640, 480, 157, 306}, {JpegKind::Grey, 700, 1000, 480, 240},
        {JpegKind::CmykAdobe, 300, 210, 510, 680},   {JpegKind::Baseline, 40, 30, 157, 306},
        {JpegKind::Baseline, 510, 680, 510, 680},   {JpegKind::Baseline, 3000, 2, 157, 306},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w0) + "x" + std::to_string(c.h0) + " into " + std::to_string(c.W) + "x" +
                     std::to_string(c.H));
        JpegRecipe r;
        r.Kind = c.kind;
        r.Width = c.w0;
        r.Height = c.h0;
        r.Rgb = test::NoisePixel;
        r.Cmyk = [](int x, int y) {
            const RgbColor n = test::NoisePixel(x, y);
            return test::Inks{n.Red, n.Green, n.Blue, static_cast<unsigned char>(n.Red ^ n.Blue)};
        };
        const std::string path = dir.write("n.jpg", MakeJpeg(r));
        Bitmap24 whole = LoadJpegFile(path);
        FitBitmap(whole, c.W, c.H, RgbColor{1, 2, 3});
        EXPECT_TRUE(LoadJpegFileFitted(path, c.W, c.H, RgbColor{1, 2, 3}) == whole);
    }
}

TEST(JpegDecoding, ReadsTheSizeFromTheHeader) {
    test::TempDir dir;
    JpegRecipe r;
    r.Width = 321;
    r.Height = 123;
    r.Kind = JpegKind::Progressive;
    int w = 0, h = 0;
    ReadJpegSize(dir.write("s.jpg", MakeJpeg(r)), w, h);
    EXPECT_EQ(w, 321);
    EXPECT_EQ(h, 123);
}

// Damaged or foreign files are refused with a message naming the file, whether libjpeg
// calls the damage an error or only a warning.
TEST(JpegDecoding, RefusesDamagedFilesNamingThem) {
    JpegRecipe r;
    r.Width = 200;
    r.Height = 160;
    r.Rgb = test::NoisePixel;
    const std::string good = MakeJpeg(r);
    std::string marker = good;  // a stray marker in the middle of the picture data
    marker[good.size() / 2] = '\xFF';
    marker[good.size() / 2 + 1] = '\xD3';
    std::string padded = good;  // stray bytes between the picture data and the end marker
    padded.insert(padded.size() - 2, "junk");
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"text", "This is not a picture at all.\r\n"},
        {"empty", ""},
        {"header only", good.substr(0, 20)},
        {"truncated", good.substr(0, good.size() / 2)},
        {"end marker missing", good.substr(0, good.size() - 2)},
        {"stray marker", marker},
        {"stray bytes", padded},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.path() + "bad \xE9.jpg";  // an 8-bit name
        WriteFileBytes(path, c.bytes);
        for (int fitted = 0; fitted < 2; ++fitted) {
            try {
                if (fitted) LoadJpegFileFitted(path, 157, 306, kWhite, "shown name.jpg");
                else LoadJpegFile(path);
                ADD_FAILURE() << "no error";
            } catch (const PlatformError& e) {
                const std::string name = fitted ? "\"shown name.jpg\"" : "\"" + path + "\"";
                EXPECT_NE(std::string(e.what()).find("The file " + name + " could not be read as a JPEG picture"),
                          std::string::npos)
                    << e.what();
            }
        }
    }
    EXPECT_THROW(LoadJpegFile(dir.path() + "missing.jpg"), PlatformError);
    // The good file itself is read.
    EXPECT_EQ(LoadJpegFile(dir.write("good.jpg", good)).Width(), 200);
}

TEST(JpegEncoding, UsesTheQualityWithTheStandardTables) {
    const Bitmap24 b = PlaceBitmap(64, 48);
    // Luminance DC entry 16 of the standard table, scaled: q < 50 by 5000 / q, else by
    // 200 - 2q, in percent, rounded, within 1..255.
    struct Case {
        int quality, dc;
    };
    const Case cases[] = {{76, 8}, {60, 13}, {100, 1}, {1, 255}, {0, 255}, {150, 1}, {25, 32}};
    for (const Case& c : cases)
        EXPECT_EQ(test::LuminanceQuantDc(EncodeJpeg(b, c.quality)), c.dc) << "quality " << c.quality;
    EXPECT_THROW(EncodeJpeg(Bitmap24(), 76), PlatformError);
}

TEST(JpegEncoding, RoundTripKeepsThePicture) {
    test::TempDir dir;
    Bitmap24 b(48, 32, RgbColor{250, 10, 10});
    for (int y = 0; y < 32; ++y)
        for (int x = 24; x < 48; ++x) b.SetPixel(x, y, RgbColor{10, 10, 240});
    const Bitmap24 back = LoadJpegFile(dir.write("r.jpg", EncodeJpeg(b, 100)));
    ASSERT_EQ(back.Width(), 48);
    ASSERT_EQ(back.Height(), 32);
    EXPECT_TRUE(Near(back.Pixel(4, 16), RgbColor{250, 10, 10}, 3)) << Show(back.Pixel(4, 16));
    EXPECT_TRUE(Near(back.Pixel(44, 16), RgbColor{10, 10, 240}, 3)) << Show(back.Pixel(44, 16));
}

TEST(JpegPicture, JpegDataIsSavedUnchangedAndBitmapsAtTheQuality) {
    test::TempDir dir;
    const std::string data = test::MakeSolidJpeg(157, 306, RgbColor{10, 20, 30}, 95);
    JpegPicture::FromJpegData(data).SaveToFile(dir.path() + "a.jpg", 60);
    EXPECT_EQ(test::TempDir::read(dir.path() + "a.jpg"), data);
    JpegPicture::FromBitmap(PlaceBitmap(20, 10)).SaveToFile(dir.path() + "b.jpg", 60);
    EXPECT_EQ(test::LuminanceQuantDc(test::TempDir::read(dir.path() + "b.jpg")), 13);
}

}  // namespace
}  // namespace quillory
