// The JPEG reader of the cover and Ex Libris pictures on any bytes held in a file: the
// header alone, the whole picture, the picture fitted while decoding, and a reader left
// half-way. Every refusal must be a PlatformError; libjpeg must never print, exit or
// crash. Large pictures are decoded like any other, under the reader's own bounds: a few
// bytes of a progressive file can claim a picture of gigapixels, and the reader must
// refuse it from its header (or libjpeg's memory limit stop it) instead of allocating
// what it claims.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "frontmatter/Pictures.h"
#include "platform/PlatformError.h"

namespace {
bool IsRefusal(const std::string& message) {
    return message.find("could not be read as a JPEG picture") != std::string::npos ||
           message.find("more than Quillory decodes") != std::string::npos;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory;
    const std::string path = FuzzFolder() + "picture.jpg";
    WriteFuzzFile(path, std::string(reinterpret_cast<const char*>(data), size));

    int width = 0, height = 0;
    try {
        ReadJpegSize(path, width, height);
    } catch (const PlatformError& e) {
        FUZZ_CHECK(IsRefusal(e.what()));
        return 0;
    }
    FUZZ_CHECK(width > 0 && height > 0);
    FUZZ_CHECK(static_cast<long long>(width) * height <= kMaxJpegPixels);

    Bitmap24 whole;
    try {
        whole = LoadJpegFile(path);
    } catch (const PlatformError& e) {
        FUZZ_CHECK(IsRefusal(e.what()));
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
