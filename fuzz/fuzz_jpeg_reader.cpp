// The JPEG reader of the cover and Ex Libris pictures on any bytes held in a file: the
// header alone, the whole picture, the picture fitted while decoding, and a reader left
// half-way. Every refusal must be a PlatformError; libjpeg must never print, exit or
// crash. Pictures whose header claims more than kMaxPixels are only sized, not decoded:
// a few bytes of a progressive file can describe a picture of gigapixels, and the
// decoding time, not a fault, would end the run.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "frontmatter/Pictures.h"
#include "platform/PlatformError.h"

namespace {
constexpr long long kMaxPixels = 1LL << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory;
    const std::string path = FuzzFolder() + "picture.jpg";
    WriteFuzzFile(path, std::string(reinterpret_cast<const char*>(data), size));

    int width = 0, height = 0;
    try {
        ReadJpegSize(path, width, height);
    } catch (const PlatformError& e) {
        FUZZ_CHECK(std::string(e.what()).find("could not be read as a JPEG picture") != std::string::npos);
        return 0;
    }
    FUZZ_CHECK(width > 0 && height > 0);
    if (static_cast<long long>(width) * height > kMaxPixels) return 0;

    Bitmap24 whole;
    try {
        whole = LoadJpegFile(path);
    } catch (const PlatformError& e) {
        FUZZ_CHECK(std::string(e.what()).find("could not be read as a JPEG picture") != std::string::npos);
    }
    if (!whole.Empty()) {
        FUZZ_CHECK(whole.Width() == width && whole.Height() == height);
        // A file read once is read again the same way (an exception here is a finding),
        // and the picture fitted while decoding equals the whole picture fitted.
        Bitmap24 fitted = whole;
        FitBitmap(fitted, 48, 64, kBlack);
        FUZZ_CHECK(LoadJpegFileFitted(path, 48, 64, kBlack, "cover") == fitted);
        FUZZ_CHECK(LoadJpegFileFitted(path, width, height, kWhite) == whole);
    }

    // A reader given up half-way releases the library's state cleanly.
    try {
        JpegReader reader(path, "cover");
        std::vector<std::uint8_t> row(static_cast<std::size_t>(reader.Width()) * 3);
        for (int y = 0; y < reader.Height() / 2; ++y) reader.ReadRow(row.data());
    } catch (const PlatformError&) {
    }
    return 0;
}
