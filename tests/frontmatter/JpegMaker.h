#pragma once
// Test pictures made with libjpeg directly (not with the code under test): RGB baseline or
// progressive, greyscale, CMYK with or without Adobe's inverted inks, and YCCK.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "frontmatter/Pictures.h"

namespace quillory::test {

enum class JpegKind { Baseline, Progressive, Grey, CmykAdobe, CmykPlain, Ycck };

// Ink amounts, 0 = none, 255 = full.
struct Inks {
    unsigned char C, M, Y, K;
};

struct JpegRecipe {
    int Width = 64;
    int Height = 48;
    JpegKind Kind = JpegKind::Baseline;
    int Quality = 95;
    // Colour of a pixel (RGB kinds; the grey kind takes the red channel).
    std::function<RgbColor(int x, int y)> Rgb = [](int, int) { return RgbColor{200, 100, 50}; };
    // Inks of a pixel (CMYK and YCCK kinds).
    std::function<Inks(int x, int y)> Cmyk = [](int, int) { return Inks{0, 255, 255, 0}; };
};

inline std::string MakeJpeg(const JpegRecipe& r) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(r.Width);
    cinfo.image_height = static_cast<JDIMENSION>(r.Height);
    const bool fourInks = r.Kind == JpegKind::CmykAdobe || r.Kind == JpegKind::CmykPlain || r.Kind == JpegKind::Ycck;
    if (r.Kind == JpegKind::Grey) {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    } else if (fourInks) {
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_CMYK;
    } else {
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
    }
    jpeg_set_defaults(&cinfo);
    if (r.Kind == JpegKind::Ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
    if (r.Kind == JpegKind::CmykPlain) cinfo.write_Adobe_marker = FALSE;
    jpeg_set_quality(&cinfo, r.Quality, TRUE);
    if (r.Kind == JpegKind::Progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(r.Width) * 4);
    for (int y = 0; y < r.Height; ++y) {
        for (int x = 0; x < r.Width; ++x) {
            if (fourInks) {
                const Inks k = r.Cmyk(x, y);
                // Adobe stores 255 - ink; so do YCCK files, whose CMYK side is inverted too.
                const bool inverted = r.Kind != JpegKind::CmykPlain;
                unsigned char* p = &row[static_cast<std::size_t>(x) * 4];
                p[0] = inverted ? 255 - k.C : k.C;
                p[1] = inverted ? 255 - k.M : k.M;
                p[2] = inverted ? 255 - k.Y : k.Y;
                p[3] = inverted ? 255 - k.K : k.K;
            } else {
                const RgbColor c = r.Rgb(x, y);
                if (r.Kind == JpegKind::Grey) {
                    row[static_cast<std::size_t>(x)] = c.Red;
                } else {
                    unsigned char* p = &row[static_cast<std::size_t>(x) * 3];
                    p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
                }
            }
        }
        JSAMPROW rp = row.data();
        jpeg_write_scanlines(&cinfo, &rp, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// A solid picture of one colour.
inline std::string MakeSolidJpeg(int width, int height, RgbColor colour, int quality = 95) {
    JpegRecipe r;
    r.Width = width;
    r.Height = height;
    r.Quality = quality;
    r.Rgb = [colour](int, int) { return colour; };
    return MakeJpeg(r);
}

// Noise-like content, so that every sampled pixel matters.
inline RgbColor NoisePixel(int x, int y) {
    unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return {static_cast<unsigned char>(h), static_cast<unsigned char>(h >> 8), static_cast<unsigned char>(h >> 16)};
}

// Colours equal within a tolerance per channel (JPEG is lossy).
inline bool Near(RgbColor a, RgbColor b, int tolerance) {
    return std::abs(a.Red - b.Red) <= tolerance && std::abs(a.Green - b.Green) <= tolerance &&
           std::abs(a.Blue - b.Blue) <= tolerance;
}

inline std::string Show(RgbColor c) {
    return "(" + std::to_string(c.Red) + "," + std::to_string(c.Green) + "," + std::to_string(c.Blue) + ")";
}

// The quantisation table values a JPEG file was compressed with: the first entry of the
// luminance table.
inline int LuminanceQuantDc(const std::string& jpeg) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    const int v = cinfo.quant_tbl_ptrs[0] ? cinfo.quant_tbl_ptrs[0]->quantval[0] : -1;
    jpeg_destroy_decompress(&cinfo);
    return v;
}

}  // namespace quillory::test
