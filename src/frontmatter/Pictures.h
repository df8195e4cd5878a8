#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The picture layer of the wizard: JPEG decoding and encoding on the IJG libjpeg API, PNG
// decoding on libpng, a 24-bit bitmap, and the scaling rule of the cover pictures. Every failure to read a
// picture is thrown as PlatformError naming the file.

namespace quillory {

// A 24-bit RGB colour.
struct RgbColor {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

inline constexpr RgbColor kWhite{255, 255, 255};
inline constexpr RgbColor kBlack{0, 0, 0};

// A picture of 24 bits per pixel: rows top to bottom, three bytes per pixel in the order
// red, green, blue, no padding.
class Bitmap24 {
public:
    Bitmap24() = default;
    Bitmap24(int width, int height, RgbColor fill = kWhite);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }

    // Makes the bitmap width x height (0 x 0 when either is not positive) filled with colour.
    void Reset(int width, int height, RgbColor fill);
    void Fill(RgbColor colour);

    std::uint8_t* Row(int y) { return data_.data() + static_cast<std::size_t>(y) * Stride(); }
    const std::uint8_t* Row(int y) const { return data_.data() + static_cast<std::size_t>(y) * Stride(); }
    std::size_t Stride() const { return static_cast<std::size_t>(width_) * 3; }

    RgbColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, RgbColor colour);

    friend bool operator==(const Bitmap24&, const Bitmap24&) = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> data_;
};

// Reads a JPEG file row by row as RGB: baseline, progressive, greyscale, CMYK and YCCK
// (four-channel pictures with an Adobe marker hold inverted inks, as Adobe writes them).
// Data that libjpeg finds corrupt or truncated is refused like any other error: the
// reader throws PlatformError "The file "<name>" could not be read as a JPEG picture
// (<reason>)." The name in the message is displayName, or the path when it is empty.
// A picture beyond the bounds below is refused by the constructor, from its header, with
// a message naming the file and the size it claims.
class JpegReader {
public:
    explicit JpegReader(const std::string& path, const std::string& displayName = {});
    ~JpegReader();
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    int Width() const;
    int Height() const;
    // What decoding the picture needs in memory, from its header: the coefficients of a
    // progressive picture, nothing large for a sequential one (it is decoded row by row).
    long long DecodingMemory() const;
    // Rows read so far.
    int RowsRead() const;
    // Reads the next row into rgb (Width() * 3 bytes).
    void ReadRow(std::uint8_t* rgb);
    // Reads the rows still unread, then the rest of the file up to its end marker.
    void Finish();

private:
    struct State;
    State* state_;
};

// The bounds of decoding. A header costs a few bytes and can claim a picture of 65535 x
// 65535 pixels; before anything large is allocated, the reader refuses a picture with
// more pixels than any camera makes, or one whose decoding would need more memory than
// the budget (a progressive picture holds all its coefficients while it is decoded).
// libjpeg's own memory manager is held to the same budget.
inline constexpr long long kMaxJpegPixels = 200'000'000;
inline constexpr long long kJpegMemoryBudget = 256LL << 20;

// The whole picture of a JPEG file; the bitmap counts against the memory budget too.
Bitmap24 LoadJpegFile(const std::string& path);
// A JPEG picture's width and height from its header.
void ReadJpegSize(const std::string& path, int& width, int& height);
// Compresses a bitmap with libjpeg's standard settings at quality 1-100 (clamped).
// Throws PlatformError for an empty bitmap.
std::string EncodeJpeg(const Bitmap24& bitmap, int quality);

// Where FitBitmap puts the scaled picture inside the target area.
struct FitPlacement {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const FitPlacement&, const FitPlacement&) = default;
};

// The scaled size and place of a w0 x h0 picture fitted into width x height with its
// proportions kept: the ratios w0/h0 and h0/w0 as doubles, the products with the target
// sides in extended precision truncated toward zero, each side capped at the target's,
// centred with integer division.
FitPlacement FitRectangle(int w0, int h0, int width, int height);

// The plain stretch: draws the whole of source into the w x h rectangle of target at
// (left, top), destination pixel (x, y) taking source pixel (x * w0 / w, y * h0 / h) with
// integer division; no smoothing. Pixels outside target are dropped.
void StretchDraw(const Bitmap24& source, Bitmap24& target, int left, int top, int w, int h);

// Changes bitmap in place to width x height: the former picture scaled to fit with its
// proportions kept (FitRectangle, StretchDraw) and centred on colour. An empty bitmap, or
// one that is already width x height, stays as it is.
void FitBitmap(Bitmap24& bitmap, int width, int height, RgbColor colour);

// The same picture as LoadJpegFile followed by FitBitmap, made while decoding: only the
// source rows the stretch takes are sampled, so the picture is never held whole. A file
// that already has the size comes back unchanged, as LoadJpegFile gives it. The reader
// must not have read any row yet; it is read to the end of the file.
Bitmap24 ReadJpegFitted(JpegReader& reader, int width, int height, RgbColor colour);
Bitmap24 LoadJpegFileFitted(const std::string& path, int width, int height, RgbColor colour,
                            const std::string& displayName = {});

// The kind of picture a file holds, told by its first bytes (not by its name).
enum class PictureFormat { Jpeg, Png, Other };
PictureFormat DetectPictureFormat(const std::string& path);

// Reads a PNG file as RGB, every colour type and depth libpng reads; transparent parts
// are laid on background. Held to the bounds of JPEG decoding (kMaxJpegPixels,
// kJpegMemoryBudget) from its header. A file that cannot be read throws PlatformError
// "The file "<name>" could not be read as a PNG picture (<reason>)."; the name is
// displayName, or the path when it is empty.
Bitmap24 LoadPngFile(const std::string& path, RgbColor background, const std::string& displayName = {});

// Pictures in formats the core does not decode (GIF, BMP, WebP and the others of the
// window's image readers) are decoded by the front end that reads them: it installs a
// decoder that answers the whole picture with transparent parts laid on background, held
// to the bounds above, or throws PlatformError naming displayName. The command line
// installs none; an empty decoder removes the installed one.
using PictureDecoder =
    std::function<Bitmap24(const std::string& path, const std::string& displayName, RgbColor background)>;
void SetPictureDecoder(PictureDecoder decoder);
// Decodes a picture of neither JPEG nor PNG with the installed decoder; false when none
// is installed.
bool DecodeOtherPicture(const std::string& path, const std::string& displayName, RgbColor background,
                        Bitmap24& picture);

// A picture as the window holds it: either JPEG data, which is saved unchanged, or a
// bitmap, which is compressed anew when saved.
class JpegPicture {
public:
    static JpegPicture FromJpegData(std::string data);
    static JpegPicture FromBitmap(Bitmap24 bitmap);
    bool HoldsJpegData() const { return holdsJpegData_; }
    bool Empty() const { return holdsJpegData_ ? data_.empty() : bitmap_.Empty(); }
    // Writes the picture to path (JPEG data unchanged; a bitmap at quality).
    void SaveToFile(const std::string& path, int quality) const;

private:
    bool holdsJpegData_ = false;
    std::string data_;
    Bitmap24 bitmap_;
};

}  // namespace quillory
