// Kestrune's LIT reader on a generated book of 250 chapters of about 40 KB each, written
// by Kestrune's own LIT writer (LZX-compressed): the whole book read back (container,
// LZX, pages to XHTML, package document) and the LZX section alone. Throughput is given
// per byte of the .lit file ("bytes_per_second") and per byte of decoded markup ("markup").
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "lit/LitReader.h"
#include "lit/LitWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace quillory::kestrune::lit;

// Writes the text as raw bytes. The temporary stream is closed at the end of the statement, so
// each file is complete before WriteLitBook reads the package.
void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Builds a source package in a fresh temporary folder, has the LIT writer compile it, and keeps
// the .lit bytes in memory along with the size of the markup one read-back yields. The destructor
// deletes the folder.
struct Book {
    fs::path folder;
    std::string lit;          // the .lit file's bytes
    std::size_t markup = 0;   // bytes of the pages' XHTML as read back
    explicit Book(int chapters) {
        // The random_device suffix gives each process its own folder, so two runs at once neither
        // share nor delete each other's files.
        folder = fs::temp_directory_path() / ("quillory-bench-lit-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        // A fixed seed of 5 makes every run generate the same chapters, so the .lit file and its
        // size match between builds.
        std::mt19937 rng(5);
        static const char* const words[] = {"river", "ferry", "night", "Z\xC3\xBCrich", "storm", "light", "harbour",
                                            "a", "the", "crossing", "lantern", "fish", "wind", "shore", "and", "of"};
        std::string manifest, spine;
        for (int c = 1; c <= chapters; ++c) {
            std::string page = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                               "<head><title>Chapter " + std::to_string(c) + "</title>"
                               "<link rel=\"stylesheet\" type=\"text/css\" href=\"book.css\"/></head>\n<body>\n"
                               "<h1 id=\"c" + std::to_string(c) + "\">Chapter " + std::to_string(c) + "</h1>\n";
            // Paragraphs are appended until the page reaches 40,000 bytes, so each page ends
            // slightly past that, by at most one paragraph plus the closing tags.
            while (page.size() < 40000) {
                page += "<p>";
                // Each paragraph gets 40 + rng() % 80 words, that is 40 to 119.
                for (int w = 0, n = 40 + static_cast<int>(rng() % 80); w < n; ++w) {
                    const std::string word = words[rng() % 16];
                    // About one word in 50 is wrapped in em, so the pages carry inline tags as
                    // well as paragraphs.
                    if (rng() % 50 == 0) page += "<em>" + word + "</em> ";
                    else page += word + " ";
                }
                page += "</p>\n";
            }
            page += "</body></html>\n";
            Write(folder / ("ch" + std::to_string(c) + ".xhtml"), page);
            manifest += "<item id=\"ch" + std::to_string(c) + "\" href=\"ch" + std::to_string(c) +
                        ".xhtml\" media-type=\"text/x-oeb1-document\"/>\n";
            spine += "<itemref idref=\"ch" + std::to_string(c) + "\"/>\n";
        }
        Write(folder / "book.css", "p { text-indent: 1em }\n");
        Write(folder / "book.opf",
              "<?xml version=\"1.0\"?>\n<package unique-identifier=\"id\"><metadata><dc-metadata "
              "xmlns:dc=\"http://purl.org/dc/elements/1.0/\"><dc:Title>Bench</dc:Title>"
              "<dc:Identifier id=\"id\">bench</dc:Identifier></dc-metadata></metadata><manifest>\n" + manifest +
                  "<item id=\"css\" href=\"book.css\" media-type=\"text/css\"/></manifest><spine>\n" + spine +
                  "</spine></package>\n");
        // On failure this throws with the writer's message, so no benchmark times a missing book.
        const LitBookResult written = WriteLitBook((folder / "book.opf").string(), (folder / "book.lit").string(), {});
        if (!written.ok) throw std::runtime_error(written.message);
        std::ifstream in(folder / "book.lit", std::ios::binary);
        lit.assign(std::istreambuf_iterator<char>(in), {});
        // The markup total comes from one untimed read-back, so the "markup" counter measures the
        // reader's own XHTML output rather than the source pages.
        for (const LitPage& p : ReadLitBook(lit).pages) markup += p.xhtml.size();
    }
    ~Book() { fs::remove_all(folder); }
};

// As a function-local static, the book is built once, on first use by either benchmark, and its
// folder is removed at exit.
Book& TheBook() {
    static Book book(250);
    return book;
}

void BM_ReadLitBook(benchmark::State& state) {
    Book& book = TheBook();
    for (auto _ : state) {
        LitBook read = ReadLitBook(book.lit);
        benchmark::DoNotOptimize(read.pages.data());
    }
    // Bytes processed is the whole .lit file per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * book.lit.size()));
    // kIsRate divides the total by the elapsed time, and kIs1024 reports it in binary units.
    state.counters["markup"] = benchmark::Counter(static_cast<double>(state.iterations() * book.markup),
                                                  benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
    // The file size in decimal megabytes, fixed per run rather than per iteration.
    state.counters["lit_MB"] = static_cast<double>(book.lit.size()) / 1e6;
}
BENCHMARK(BM_ReadLitBook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The compressed section alone: the container opened and the LZX decoded.
void BM_ReadCompressedSection(benchmark::State& state) {
    Book& book = TheBook();
    std::size_t size = 0;
    for (auto _ : state) {
        // The container is opened anew in each iteration, so its parsing is timed together with
        // the LZX decode of the one entry.
        LitContainer c(book.lit);
        size = c.Read("/data/ch1/content").size();
        benchmark::DoNotOptimize(size);
    }
    // As in BM_ReadLitBook, throughput is per byte of the whole .lit file, though only
    // /data/ch1/content is read.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * book.lit.size()));
}
BENCHMARK(BM_ReadCompressedSection)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
