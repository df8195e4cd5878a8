// The import of an existing package (Browse on the Source page): ChoosePackageFile reads
// the package file, checks its items and copies every file into the work folder.
//
//   BM_ImportDistinctItems/N    N items, each naming a file of its own (a few bytes)
//   BM_ImportRepeatedItems/N    N items that all name one file
//
// The time of 100,000 items against 10,000 shows whether the import grows linearly;
// repeated items must cost a look-up, not a copy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "book/Globals.h"
#include "book/PublicationRecord.h"
#include "package/PackageImport.h"
#include "platform/FileSystem.h"

using namespace quillory;

namespace {

std::string ItemName(int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "page%06d.xhtml", n);
    return buf;
}

// A source folder with the package file "book.opf" and its files.
struct GeneratedPackage {
    std::string folder;
    GeneratedPackage(int items, bool distinct) {
        folder = (std::filesystem::temp_directory_path() /
                  ("quillory-bench-import-" + std::to_string(items) + (distinct ? "-distinct" : "-repeated")))
                     .string() +
                 "/";
        std::filesystem::remove_all(folder);
        CreateFolder(folder);
        std::string opf =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<package unique-identifier=\"id\">\r\n<metadata>\r\n"
            "<dc:Title>Generated</dc:Title>\r\n</metadata>\r\n<manifest>\r\n";
        for (int n = 0; n < items; ++n) {
            const std::string name = ItemName(distinct ? n : 0);
            opf += "<item id=\"i" + std::to_string(n) + "\" href=\"" + name +
                   "\" media-type=\"text/x-oeb1-document\" />\r\n";
            if (distinct || n == 0) WriteFileBytes(folder + name, "<html><body><p>" + std::to_string(n) + "</p></body></html>");
        }
        opf += "</manifest>\r\n</package>\r\n";
        WriteFileBytes(folder + "book.opf", opf);
    }
    ~GeneratedPackage() { std::filesystem::remove_all(folder); }
};

GeneratedPackage& Package(int items, bool distinct) {
    static std::map<std::pair<int, bool>, std::unique_ptr<GeneratedPackage>> packages;
    auto& p = packages[{items, distinct}];
    if (!p) p = std::make_unique<GeneratedPackage>(items, distinct);
    return *p;
}

void RunImport(benchmark::State& state, bool distinct) {
    const int items = static_cast<int>(state.range(0));
    GeneratedPackage& package = Package(items, distinct);
    const std::string work = (std::filesystem::temp_directory_path() / "quillory-bench-import-work").string() + "/";
    Globals globals;
    globals.WorkFolder = work;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(work);
        CreateFolder(work);
        PublicationRecord info;
        state.ResumeTiming();
        const ImportResult result = ChoosePackageFile(info, globals, package.folder + "book.opf");
        if (!result.Accepted || info.ManifestFiles.Count() != static_cast<std::size_t>(items))
            state.SkipWithError("the package was not imported whole");
        benchmark::DoNotOptimize(info.ManifestFiles.Count());
    }
    state.counters["items"] = items;
    state.counters["files copied"] = static_cast<double>(ListFiles(work).size());
    std::filesystem::remove_all(work);
}

void BM_ImportDistinctItems(benchmark::State& state) { RunImport(state, true); }
void BM_ImportRepeatedItems(benchmark::State& state) { RunImport(state, false); }

BENCHMARK(BM_ImportDistinctItems)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ImportRepeatedItems)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
