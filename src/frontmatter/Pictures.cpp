#include "frontmatter/Pictures.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include "platform/FileSystem.h"
#include "platform/PlatformError.h"

namespace quillory {

// ---------------------------------------------------------------------------------------
// Bitmap24

Bitmap24::Bitmap24(int width, int height, RgbColor fill) { Reset(width, height, fill); }

void Bitmap24::Reset(int width, int height, RgbColor fill) {
    if (width <= 0 || height <= 0) width = height = 0;
    width_ = width;
    height_ = height;
    data_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    Fill(fill);
}

void Bitmap24::Fill(RgbColor colour) {
    if (colour.Red == colour.Green && colour.Green == colour.Blue) {  // white, black, greys
        std::fill(data_.begin(), data_.end(), colour.Red);
        return;
    }
    for (std::size_t i = 0; i + 2 < data_.size(); i += 3) {
        data_[i] = colour.Red;
        data_[i + 1] = colour.Green;
        data_[i + 2] = colour.Blue;
    }
}

RgbColor Bitmap24::Pixel(int x, int y) const {
    const std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * 3;
    return {p[0], p[1], p[2]};
}

void Bitmap24::SetPixel(int x, int y, RgbColor colour) {
    std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * 3;
    p[0] = colour.Red;
    p[1] = colour.Green;
    p[2] = colour.Blue;
}

// ---------------------------------------------------------------------------------------
// libjpeg error handling
//
// libjpeg reports a fatal error by calling error_exit, which must not return. Ours jumps
// back with longjmp to the one place that called into the library (Guarded), skipping only
// libjpeg's C frames and a lambda that holds nothing to destroy; the caller then throws.
// Warnings arrive through emit_message with level -1; those that mean corrupt or truncated
// data are remembered and turned into the same error once the library call returns.

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;  // first, so the library's pointer is also ours
    std::jmp_buf jump;
    bool corrupt = false;
    char message[JMSG_LENGTH_MAX] = {};
};

// Warnings that mean the picture data is damaged: every "Corrupt JPEG data: ..." (bad
// Huffman or arithmetic code, stray bytes or markers), the end of the file before the
// picture's end, and a scan or progression that cannot belong to a sound file.
bool IsCorruptDataWarning(j_common_ptr cinfo) {
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_NOT_SEQUENTIAL || code == JWRN_BOGUS_PROGRESSION) return true;
    const char* text = code >= 0 && code <= cinfo->err->last_jpeg_message
                           ? cinfo->err->jpeg_message_table[code]
                           : nullptr;
    return text && std::strncmp(text, "Corrupt JPEG data", 17) == 0;
}

void OnJpegError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void OnJpegMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level >= 0 || err->corrupt) return;  // trace messages, or a later warning
    if (IsCorruptDataWarning(cinfo)) {
        err->corrupt = true;
        (*cinfo->err->format_message)(cinfo, err->message);
    }
}

void OnJpegOutput(j_common_ptr) {}  // nothing goes to stderr

void InstallErrorManager(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = OnJpegError;
    err.pub.emit_message = OnJpegMessage;
    err.pub.output_message = OnJpegOutput;
}

// Runs call, which must only call libjpeg and hold no object with a destructor. Answers
// false when the library reported an error.
template <typename Call>
[[gnu::noinline]] bool Guarded(ErrorManager& err, const Call& call) {
    if (setjmp(err.jump) != 0) return false;
    call();
    return true;
}

std::string ReadError(const std::string& name, const std::string& reason) {
    return "The file \"" + name + "\" could not be read as a JPEG picture (" + reason + ").";
}

std::string TooLargeError(const std::string& name, long long width, long long height) {
    const long long megapixels = (width * height + 500'000) / 1'000'000;
    return "The file \"" + name + "\" claims to hold a picture of " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels (" + std::to_string(megapixels) +
           " megapixels), more than Quillory decodes: at most " + std::to_string(kMaxJpegPixels / 1'000'000) +
           " megapixels and " + std::to_string(kJpegMemoryBudget >> 20) +
           " MB of memory for one picture. Choose a smaller picture.";
}

// What libjpeg allocates for a picture beyond a few rows: a progressive picture, or one
// whose first scan does not hold every component, keeps every coefficient of every
// component (two bytes each, blocks rounded up to whole sampling units) until its last
// scan has been read. Known once jpeg_read_header has seen the first scan.
long long CoefficientMemory(const jpeg_decompress_struct& cinfo) {
    if (!cinfo.progressive_mode && cinfo.comps_in_scan >= cinfo.num_components) return 0;
    long long bytes = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        const long long h = std::max(c.h_samp_factor, 1), v = std::max(c.v_samp_factor, 1);
        const long long across = (static_cast<long long>(c.width_in_blocks) + h - 1) / h * h;
        const long long down = (static_cast<long long>(c.height_in_blocks) + v - 1) / v * v;
        bytes += across * down * DCTSIZE2 * static_cast<long long>(sizeof(JCOEF));
    }
    return bytes;
}

// A destination that appends the compressed data to a text in blocks.
struct StringDestination {
    jpeg_destination_mgr pub;
    std::string* out = nullptr;
    bool failed = false;
    JOCTET block[65536];
};

void AppendBlock(StringDestination& d, std::size_t n) {
    try {
        d.out->append(reinterpret_cast<const char*>(d.block), n);
    } catch (...) {
        d.failed = true;  // reported after the library call returns
    }
    d.pub.next_output_byte = d.block;
    d.pub.free_in_buffer = sizeof d.block;
}

void DestinationInit(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<StringDestination*>(cinfo->dest);
    d->pub.next_output_byte = d->block;
    d->pub.free_in_buffer = sizeof d->block;
}

boolean DestinationEmpty(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<StringDestination*>(cinfo->dest);
    AppendBlock(*d, sizeof d->block);
    return TRUE;
}

void DestinationTerm(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<StringDestination*>(cinfo->dest);
    AppendBlock(*d, sizeof d->block - d->pub.free_in_buffer);
}

// Source column of every destination column of the plain stretch from w0 to w pixels.
std::vector<int> SourceColumns(int w0, int w) {
    std::vector<int> columns(static_cast<std::size_t>(std::max(w, 0)));
    for (int x = 0; x < w; ++x)
        columns[static_cast<std::size_t>(x)] =
            static_cast<int>(static_cast<long long>(x) * w0 / w);
    return columns;
}

int SourceRow(int y, int h0, int h) { return static_cast<int>(static_cast<long long>(y) * h0 / h); }

void SampleRow(const std::uint8_t* source, std::uint8_t* target, const std::vector<int>& columns) {
    for (const int sx : columns) {
        const std::uint8_t* p = source + static_cast<std::size_t>(sx) * 3;
        target[0] = p[0];
        target[1] = p[1];
        target[2] = p[2];
        target += 3;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// JpegReader

struct JpegReader::State {
    jpeg_decompress_struct cinfo{};
    ErrorManager err;
    std::FILE* file = nullptr;
    std::string name;
    bool started = false;
    bool finished = false;
    enum class Layout { Rgb, Grey, Cmyk } layout = Layout::Rgb;
    bool invertedInks = false;
    std::vector<std::uint8_t> raw;  // one decoded row before conversion (grey, CMYK)

    template <typename Call>
    void Run(const Call& call) {
        const bool ok = Guarded(err, call);
        if (!ok) throw PlatformError(ReadError(name, err.message));
        if (err.corrupt) throw PlatformError(ReadError(name, err.message));
    }

    void Start() {
        if (started) return;
        started = true;
        Run([this] { jpeg_start_decompress(&cinfo); });
        raw.resize(static_cast<std::size_t>(cinfo.output_width) *
                   static_cast<std::size_t>(cinfo.output_components));
    }
};

JpegReader::JpegReader(const std::string& path, const std::string& displayName)
    : state_(new State) {
    State& s = *state_;
    s.name = displayName.empty() ? path : displayName;
    InstallErrorManager(s.err);
    s.cinfo.err = &s.err.pub;
    try {
        s.file = std::fopen(ToNativePath(path).c_str(), "rb");
        if (!s.file) throw PlatformError(ReadError(s.name, std::strerror(errno)));
        s.Run([&s] {
            jpeg_create_decompress(&s.cinfo);
            // Whatever the header says, libjpeg's memory manager refuses to go beyond the
            // budget (it has no backing store, so that is an error, not a slow decode).
            s.cinfo.mem->max_memory_to_use = static_cast<long>(kJpegMemoryBudget);
            jpeg_stdio_src(&s.cinfo, s.file);
            jpeg_read_header(&s.cinfo, TRUE);
        });
        const long long w = s.cinfo.image_width, h = s.cinfo.image_height;
        if (w * h > kMaxJpegPixels || CoefficientMemory(s.cinfo) > kJpegMemoryBudget)
            throw PlatformError(TooLargeError(s.name, w, h));
        switch (s.cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
            s.cinfo.out_color_space = JCS_GRAYSCALE;
            s.layout = State::Layout::Grey;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            // libjpeg turns YCCK into CMYK; the step to RGB is ours.
            s.cinfo.out_color_space = JCS_CMYK;
            s.layout = State::Layout::Cmyk;
            s.invertedInks = s.cinfo.saw_Adobe_marker != 0;
            break;
        default:
            s.cinfo.out_color_space = JCS_RGB;
            s.layout = State::Layout::Rgb;
            break;
        }
    } catch (...) {
        jpeg_destroy_decompress(&s.cinfo);
        if (s.file) std::fclose(s.file);
        delete state_;
        throw;
    }
}

JpegReader::~JpegReader() {
    jpeg_destroy_decompress(&state_->cinfo);
    if (state_->file) std::fclose(state_->file);
    delete state_;
}

int JpegReader::Width() const { return static_cast<int>(state_->cinfo.image_width); }
int JpegReader::Height() const { return static_cast<int>(state_->cinfo.image_height); }
long long JpegReader::DecodingMemory() const { return CoefficientMemory(state_->cinfo); }
int JpegReader::RowsRead() const { return static_cast<int>(state_->cinfo.output_scanline); }

void JpegReader::ReadRow(std::uint8_t* rgb) {
    State& s = *state_;
    s.Start();
    if (s.cinfo.output_scanline >= s.cinfo.output_height)
        throw PlatformError(ReadError(s.name, "read past its last row"));
    JSAMPROW row = s.layout == State::Layout::Rgb ? rgb : s.raw.data();
    s.Run([&s, &row] { jpeg_read_scanlines(&s.cinfo, &row, 1); });
    const std::size_t width = s.cinfo.output_width;
    if (s.layout == State::Layout::Grey) {
        const std::uint8_t* g = s.raw.data();
        for (std::size_t x = 0; x < width; ++x, rgb += 3) rgb[0] = rgb[1] = rgb[2] = g[x];
    } else if (s.layout == State::Layout::Cmyk) {
        // Adobe writes inks inverted (0 = full ink): then red = c * k / 255; plain inks
        // give red = (255 - c) * (255 - k) / 255. Rounded to the nearest level.
        const std::uint8_t* p = s.raw.data();
        const bool inverted = s.invertedInks;
        for (std::size_t x = 0; x < width; ++x, p += 4, rgb += 3) {
            const unsigned c = inverted ? p[0] : 255u - p[0];
            const unsigned m = inverted ? p[1] : 255u - p[1];
            const unsigned y = inverted ? p[2] : 255u - p[2];
            const unsigned k = inverted ? p[3] : 255u - p[3];
            rgb[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
            rgb[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
            rgb[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
        }
    }
}

void JpegReader::Finish() {
    State& s = *state_;
    if (s.finished) return;
    s.Start();
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(s.cinfo.output_width) * 3);
    while (s.cinfo.output_scanline < s.cinfo.output_height) ReadRow(scratch.data());
    s.Run([&s] { jpeg_finish_decompress(&s.cinfo); });
    s.finished = true;
}

// ---------------------------------------------------------------------------------------
// Whole pictures

Bitmap24 LoadJpegFile(const std::string& path) {
    JpegReader reader(path);
    const long long w = reader.Width(), h = reader.Height();
    if (w * h * 3 + reader.DecodingMemory() > kJpegMemoryBudget) throw PlatformError(TooLargeError(path, w, h));
    // The first row before the bitmap: a progressive picture's scans are all read for it,
    // so a damaged file is refused before the whole picture is allocated.
    std::vector<std::uint8_t> first(static_cast<std::size_t>(w) * 3);
    reader.ReadRow(first.data());
    Bitmap24 bitmap(reader.Width(), reader.Height());
    std::memcpy(bitmap.Row(0), first.data(), first.size());
    for (int y = 1; y < bitmap.Height(); ++y) reader.ReadRow(bitmap.Row(y));
    reader.Finish();
    return bitmap;
}

void ReadJpegSize(const std::string& path, int& width, int& height) {
    JpegReader reader(path);
    width = reader.Width();
    height = reader.Height();
}

std::string EncodeJpeg(const Bitmap24& bitmap, int quality) {
    if (bitmap.Empty()) throw PlatformError("An empty picture cannot be saved as a JPEG picture.");
    quality = std::clamp(quality, 1, 100);
    std::string out;
    jpeg_compress_struct cinfo{};
    ErrorManager err;
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    StringDestination dest{};
    dest.out = &out;
    dest.pub.init_destination = DestinationInit;
    dest.pub.empty_output_buffer = DestinationEmpty;
    dest.pub.term_destination = DestinationTerm;
    const bool ok = Guarded(err, [&] {
        jpeg_create_compress(&cinfo);
        cinfo.dest = &dest.pub;
        cinfo.image_width = static_cast<JDIMENSION>(bitmap.Width());
        cinfo.image_height = static_cast<JDIMENSION>(bitmap.Height());
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(bitmap.Row(static_cast<int>(cinfo.next_scanline)));
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
    });
    jpeg_destroy_compress(&cinfo);
    if (!ok) throw PlatformError(std::string("The picture could not be compressed (") + err.message + ").");
    if (dest.failed) throw PlatformError("The picture could not be compressed (out of memory).");
    return out;
}

// ---------------------------------------------------------------------------------------
// Fitting

FitPlacement FitRectangle(int w0, int h0, int width, int height) {
    FitPlacement p;
    if (w0 <= 0 || h0 <= 0 || width <= 0 || height <= 0) return p;
    const double rWH = static_cast<double>(w0) / static_cast<double>(h0);
    const double rHW = static_cast<double>(h0) / static_cast<double>(w0);
    // Extended precision on purpose: 510 * (700 / 1000.0) is just below 357 there, while a
    // double product rounds to 357.
    const long double w = static_cast<long double>(height) * static_cast<long double>(rWH);
    const long double h = static_cast<long double>(width) * static_cast<long double>(rHW);
    long long sw = static_cast<long long>(std::min(w, static_cast<long double>(width)));
    long long sh = static_cast<long long>(std::min(h, static_cast<long double>(height)));
    p.Width = static_cast<int>(std::min<long long>(sw, width));
    p.Height = static_cast<int>(std::min<long long>(sh, height));
    p.Left = (width - p.Width) / 2;
    p.Top = (height - p.Height) / 2;
    return p;
}

void StretchDraw(const Bitmap24& source, Bitmap24& target, int left, int top, int w, int h) {
    if (source.Empty() || target.Empty() || w <= 0 || h <= 0) return;
    const int w0 = source.Width(), h0 = source.Height();
    const std::vector<int> columns = SourceColumns(w0, w);
    for (int dy = 0; dy < h; ++dy) {
        const int ty = top + dy;
        if (ty < 0 || ty >= target.Height()) continue;
        const std::uint8_t* from = source.Row(SourceRow(dy, h0, h));
        std::uint8_t* to = target.Row(ty);
        for (int dx = 0; dx < w; ++dx) {
            const int tx = left + dx;
            if (tx < 0 || tx >= target.Width()) continue;
            std::memcpy(to + static_cast<std::size_t>(tx) * 3,
                        from + static_cast<std::size_t>(columns[static_cast<std::size_t>(dx)]) * 3, 3);
        }
    }
}

void FitBitmap(Bitmap24& bitmap, int width, int height, RgbColor colour) {
    if (bitmap.Empty() || (bitmap.Width() == width && bitmap.Height() == height)) return;
    const FitPlacement p = FitRectangle(bitmap.Width(), bitmap.Height(), width, height);
    Bitmap24 scaled(p.Width, p.Height);
    StretchDraw(bitmap, scaled, 0, 0, p.Width, p.Height);
    bitmap.Reset(width, height, colour);
    StretchDraw(scaled, bitmap, p.Left, p.Top, p.Width, p.Height);
}

Bitmap24 LoadJpegFileFitted(const std::string& path, int width, int height, RgbColor colour,
                            const std::string& displayName) {
    JpegReader reader(path, displayName);
    return ReadJpegFitted(reader, width, height, colour);
}

Bitmap24 ReadJpegFitted(JpegReader& reader, int width, int height, RgbColor colour) {
    const int w0 = reader.Width(), h0 = reader.Height();
    if (w0 == width && h0 == height) {
        Bitmap24 whole(w0, h0);
        for (int y = 0; y < h0; ++y) reader.ReadRow(whole.Row(y));
        reader.Finish();
        return whole;
    }
    const FitPlacement p = FitRectangle(w0, h0, width, height);
    Bitmap24 out(width, height, colour);
    const std::vector<int> columns = SourceColumns(w0, p.Width);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w0) * 3);
    // Destination rows take source rows in order, so one pass over the source serves: each
    // source row is sampled into every destination row that takes it, the others are only
    // decoded.
    int dy = 0;
    for (int sy = 0; sy < h0 && dy < p.Height; ++sy) {
        reader.ReadRow(row.data());
        if (SourceRow(dy, h0, p.Height) != sy) continue;
        std::uint8_t* first = out.Row(p.Top + dy) + static_cast<std::size_t>(p.Left) * 3;
        SampleRow(row.data(), first, columns);
        for (++dy; dy < p.Height && SourceRow(dy, h0, p.Height) == sy; ++dy)
            std::memcpy(out.Row(p.Top + dy) + static_cast<std::size_t>(p.Left) * 3, first,
                        static_cast<std::size_t>(p.Width) * 3);
    }
    reader.Finish();
    return out;
}

// ---------------------------------------------------------------------------------------
// Other formats

PictureFormat DetectPictureFormat(const std::string& path) {
    std::FILE* file = std::fopen(ToNativePath(path).c_str(), "rb");
    if (!file) return PictureFormat::Other;
    unsigned char head[8] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (got >= 2 && head[0] == 0xFF && head[1] == 0xD8) return PictureFormat::Jpeg;
    if (got == 8 && png_sig_cmp(head, 0, 8) == 0) return PictureFormat::Png;
    return PictureFormat::Other;
}

Bitmap24 LoadPngFile(const std::string& path, RgbColor background, const std::string& displayName) {
    const std::string name = displayName.empty() ? path : displayName;
    const auto readError = [&name](const std::string& reason) {
        return "The file \"" + name + "\" could not be read as a PNG picture (" + reason + ").";
    };
    std::FILE* file = std::fopen(ToNativePath(path).c_str(), "rb");
    if (!file) throw PlatformError(readError(std::strerror(errno)));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const auto fail = [&](const std::string& reason) {
        png_image_free(&image);
        std::fclose(file);
        return PlatformError(readError(reason));
    };
    if (!png_image_begin_read_from_stdio(&image, file)) throw fail(image.message);
    const long long w = image.width, h = image.height;
    if (w * h > kMaxJpegPixels || w * h * 3 > kJpegMemoryBudget) {
        png_image_free(&image);
        std::fclose(file);
        throw PlatformError(TooLargeError(name, w, h));
    }
    image.format = PNG_FORMAT_RGB;  // 8-bit sRGB, alpha laid on the background
    Bitmap24 bitmap(static_cast<int>(w), static_cast<int>(h), background);
    const png_color under{background.Red, background.Green, background.Blue};
    if (!png_image_finish_read(&image, &under, bitmap.Row(0), static_cast<png_int_32>(bitmap.Stride()), nullptr))
        throw fail(image.message);
    png_image_free(&image);
    std::fclose(file);
    return bitmap;
}

namespace {

PictureDecoder& InstalledDecoder() {
    static PictureDecoder decoder;
    return decoder;
}

}  // namespace

void SetPictureDecoder(PictureDecoder decoder) { InstalledDecoder() = std::move(decoder); }

bool DecodeOtherPicture(const std::string& path, const std::string& displayName, RgbColor background,
                        Bitmap24& picture) {
    const PictureDecoder& decoder = InstalledDecoder();
    if (!decoder) return false;
    picture = decoder(path, displayName, background);
    return true;
}

// ---------------------------------------------------------------------------------------
// JpegPicture

JpegPicture JpegPicture::FromJpegData(std::string data) {
    JpegPicture p;
    p.holdsJpegData_ = true;
    p.data_ = std::move(data);
    return p;
}

JpegPicture JpegPicture::FromBitmap(Bitmap24 bitmap) {
    JpegPicture p;
    p.bitmap_ = std::move(bitmap);
    return p;
}

void JpegPicture::SaveToFile(const std::string& path, int quality) const {
    WriteFileBytes(path, holdsJpegData_ ? data_ : EncodeJpeg(bitmap_, quality));
}

}  // namespace quillory
