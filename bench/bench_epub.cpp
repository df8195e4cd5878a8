// The EPUB copy of a book, made from an assembled package:
//   bench_epub                                  times MakeEpub on the packages in
//                                               QUILLORY_EPUB_PACKAGES (a list of .opf paths
//                                               separated by ":"), reporting the EPUB's size
//   bench_epub --write-epub PACKAGE.opf OUT.epub makes one EPUB (for compare-epub.sh and
//                                               for looking at one by hand)
// It also times a made-up book whose one page holds n anchors that all clean up to the
// same id (BM_AnchorsWithOneName/n): the ids are numbered in time linear in n.
// bench_publish --write-package makes the packages.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "epub/EpubWriter.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"

using namespace quillory;

namespace {

std::vector<std::string> Packages() {
    std::vector<std::string> list;
    const char* env = std::getenv("QUILLORY_EPUB_PACKAGES");
    std::string all = env ? env : "";
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t colon = all.find(':', start);
        if (colon == std::string::npos) colon = all.size();
        if (colon > start) list.push_back(all.substr(start, colon - start));
        start = colon + 1;
    }
    return list;
}

void BM_MakeEpub(benchmark::State& state, const std::string& package) {
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string bytes = MakeEpub(package);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["epub_bytes"] = static_cast<double>(size);
}

// A package in a fresh temporary folder: one page with n anchors "x" + 17 blanks or "!",
// all of which clean up to one id.
std::string AnchorBook(int n) {
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("quillory-bench-anchors-" + std::to_string(n))).string() + "/";
    CreateFolder(folder);
    std::string page = "<html><body>";
    for (int k = 0; k < n; ++k) {
        std::string anchor = "x";
        for (int bit = 0; bit < 17; ++bit) anchor += (k >> bit) & 1 ? '!' : ' ';
        page += "<a name=\"" + anchor + "\">w</a>";
    }
    WriteFileBytes(folder + "page.htm", page + "</body></html>");
    WriteFileBytes(folder + "book.opf",
                   "<?xml version=\"1.0\"?><package unique-identifier=\"id\"><metadata><dc-metadata "
                   "xmlns:dc=\"http://purl.org/dc/elements/1.0/\"><dc:Title>Anchors</dc:Title><dc:Identifier "
                   "id=\"id\">x</dc:Identifier></dc-metadata></metadata><manifest><item id=\"p\" href=\"page.htm\" "
                   "media-type=\"text/x-oeb1-document\"/></manifest><spine><itemref idref=\"p\"/></spine></package>");
    return folder;
}

void BM_AnchorsWithOneName(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string folder = AnchorBook(n);
    for (auto _ : state) benchmark::DoNotOptimize(MakeEpub(folder + "book.opf").size());
    state.SetComplexityN(n);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_AnchorsWithOneName)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--write-epub") {
        try {
            WriteFileReplacing(argv[3], MakeEpub(argv[2]));
        } catch (const PlatformError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    for (const std::string& package : Packages())
        benchmark::RegisterBenchmark(("BM_MakeEpub/" + package.substr(package.find_last_of('/') + 1)).c_str(),
                                     BM_MakeEpub, package)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()  // the deflating thread's time too
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
