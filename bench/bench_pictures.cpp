// Cover pictures: PrepareImageFile of a large photo-like JPEG into the three picture sizes,
// beside the bare decode of the same file for comparison.
//
//   bench_pictures                          Google Benchmark run (makes its photo in /tmp)
//   bench_pictures --make-photo FILE [W H]  writes a photo-like JPEG (6000 x 4000 unless given)
//   bench_pictures --prepare FILE FOLDER    one PrepareImageFile into FOLDER at 510 x 680,
//                                           white, quality 76 (for timing in a process of its
//                                           own, see compare-imagemagick.sh)
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "frontmatter/CoverImages.h"
#include "frontmatter/Pictures.h"
#include "platform/FileSystem.h"

namespace {

using namespace quillory;

// A photo-like picture written row by row (never held whole): soft gradients, a few
// large shapes, fine texture and sensor-like noise, compressed at quality 90 with libjpeg's
// standard settings (baseline, 4:2:0).
void MakePhoto(const std::string& path, int width, int height) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 10.0f);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        const float fy = static_cast<float>(y) / static_cast<float>(height);
        for (int x = 0; x < width; ++x) {
            const float fx = static_cast<float>(x) / static_cast<float>(width);
            // Sky-to-ground gradient, a sun-like disc, hills, and texture.
            float r = 90 + 120 * fy, g = 140 + 60 * (1 - fy), b = 220 - 150 * fy;
            const float dx = fx - 0.7f, dy = fy - 0.25f;
            if (dx * dx + dy * dy < 0.01f) r = 250, g = 230, b = 150;
            if (fy > 0.6f + 0.1f * std::sin(fx * 9.0f)) {
                const float t = 0.5f + 0.5f * std::sin(fx * 300.0f) * std::sin(fy * 270.0f);
                r = 60 + 50 * t, g = 110 + 60 * t, b = 40 + 20 * t;
            }
            unsigned char* p = &row[static_cast<std::size_t>(x) * 3];
            p[0] = static_cast<unsigned char>(std::clamp(r + noise(rng), 0.0f, 255.0f));
            p[1] = static_cast<unsigned char>(std::clamp(g + noise(rng), 0.0f, 255.0f));
            p[2] = static_cast<unsigned char>(std::clamp(b + noise(rng), 0.0f, 255.0f));
        }
        JSAMPROW rp = row.data();
        jpeg_write_scanlines(&cinfo, &rp, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

struct Photo {
    std::string folder;
    std::string path;
    Photo() {
        folder = (std::filesystem::temp_directory_path() / "quillory-bench-pictures/").string();
        std::filesystem::create_directories(folder + "work");
        path = folder + "photo-6000x4000.jpg";
        if (!FileExists(path)) MakePhoto(path, 6000, 4000);
    }
};

const Photo& ThePhoto() {
    static Photo photo;
    return photo;
}

double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_PrepareImageFile(benchmark::State& state) {
    const Photo& photo = ThePhoto();
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    for (auto _ : state)
        PrepareImageFile(photo.path, "cover.jpg", width, height, kWhite, photo.folder + "work/", 76);
    state.counters["peak_rss_MB"] = PeakRssMb();
    state.counters["source_MB"] = static_cast<double>(FileSize(photo.path)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PrepareImageFile)
    ->Args({510, 680})
    ->Args({480, 240})
    ->Args({157, 306})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The bare decode of every row: the floor under PrepareImageFile.
void BM_DecodeAllRows(benchmark::State& state) {
    const Photo& photo = ThePhoto();
    for (auto _ : state) {
        JpegReader reader(photo.path);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(reader.Width()) * 3);
        for (int y = 0; y < reader.Height(); ++y) reader.ReadRow(row.data());
        reader.Finish();
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(BM_DecodeAllRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc >= 3 && std::strcmp(argv[1], "--make-photo") == 0) {
            const int w = argc >= 5 ? std::atoi(argv[3]) : 6000, h = argc >= 5 ? std::atoi(argv[4]) : 4000;
            MakePhoto(argv[2], w, h);
            return 0;
        }
        if (argc >= 4 && std::strcmp(argv[1], "--prepare") == 0) {
            PrepareImageFile(argv[2], kDesktopCoverPicture.FileName, kDesktopCoverPicture.Width,
                             kDesktopCoverPicture.Height, kWhite, IncludeTrailingSlash(argv[3]), 76);
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
