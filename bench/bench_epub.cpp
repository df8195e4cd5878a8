// The EPUB copy of a book, made from an assembled package:
//   bench_epub                                  times MakeEpub on the packages in
//                                               QUILLORY_EPUB_PACKAGES (a list of .opf paths
//                                               separated by ":"), reporting the EPUB's size
//   bench_epub --write-epub PACKAGE.opf OUT.epub makes one EPUB (for compare-epub.sh and
//                                               for looking at one by hand)
// bench_publish --write-package makes the packages.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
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
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
