// The assembly run on generated books: 250 and 1,000 chapters of about 40 KB each. Every
// chapter links to the next chapter and to two pagelets of its own, has five named
// anchors, shows an image and uses the book's style sheet. The Table of Contents page is
// built before the run (as the wizard does when the page is entered); the timing covers
// AssemblePackage alone: link discovery, copies, numbering, conversion, renames, item
// identifiers, package file, "toc.xhtml" and "Ex Libris.xhtml".
//
//   bench_assembly                         the Google Benchmark runs
//   bench_assembly --write-book FOLDER N   writes the generated book of N chapters
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "book/Globals.h"
#include "book/PublicationRecord.h"
#include "frontmatter/TableOfContents.h"
#include "package/Assembly.h"
#include "package/RenameRules.h"
#include "platform/FileSystem.h"

using namespace quillory;

namespace {

constexpr std::size_t kChapterBytes = 40 * 1024;

struct Rng {
    unsigned long long s = 0x243F6A8885A308D3ull;
    unsigned Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<unsigned>(s >> 32);
    }
};

std::string Name(const char* prefix, int n, const char* suffix) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%04d%s", prefix, n, suffix);
    return buf;
}

// About 40 KB of HTML: paragraphs of words with some inline markup and entities, the
// chapter's links, anchors, image and style sheet.
std::string Chapter(int n, int chapters, Rng& rng) {
    static const char* const kWords[] = {"the", "harbour", "ferry", "crossed", "water", "night", "caf\xE9",
                                         "she", "said", "&amp;", "morning", "tide", "<b>late</b>", "<i>slowly</i>",
                                         "&mdash;", "passengers", "waited", "under", "grey", "sky"};
    std::string s = "<html>\r\n<head>\r\n<title>Chapter " + std::to_string(n) +
                    "</title>\r\n<link rel=\"stylesheet\" type=\"text/css\" href=\"book.css\">\r\n</head>\r\n<body>\r\n";
    s += "<h1><a name=\"top\">Chapter " + std::to_string(n) + "</a></h1>\r\n";
    s += "<p><img src=\"" + Name("img", n, ".jpg") + "\" width=\"32\" height=\"24\"></p>\r\n";
    int anchor = 1;
    while (s.size() < kChapterBytes) {
        if (s.size() > static_cast<std::size_t>(anchor) * kChapterBytes / 5 && anchor < 5) {
            s += "<h2><a name=\"section" + std::to_string(++anchor) + "\">Section</a></h2>\r\n";
            continue;
        }
        s += "<p>";
        const unsigned words = 40 + rng.Next() % 60;
        for (unsigned w = 0; w < words; ++w) {
            if (w) s += ' ';
            s += kWords[rng.Next() % (sizeof kWords / sizeof *kWords)];
        }
        s += ".</p>\r\n";
    }
    s += "<p>See <a href=\"" + Name("note", n, "a.htm") + "\">the first note</a> and <a href=\"" +
         Name("note", n, "b.htm#x") + "\">the second</a>.</p>\r\n";
    if (n < chapters) s += "<p><a href=\"" + Name("ch", n + 1, ".htm") + "\">Next chapter</a></p>\r\n";
    s += "</body>\r\n</html>\r\n";
    return s;
}

// Writes the book of that many chapters into folder (which ends with "/") and answers
// its document list in reading order.
StringList WriteBook(const std::string& folder, int chapters) {
    CreateFolder(folder);
    StringList documents;
    Rng rng;
    WriteFileBytes(folder + "book.css", "body { font-family: serif; }\r\n");
    for (int n = 1; n <= chapters; ++n) {
        const std::string name = Name("ch", n, ".htm");
        documents.Add(name);
        WriteFileBytes(folder + name, Chapter(n, chapters, rng));
        for (const char* which : {"a", "b"})
            WriteFileBytes(folder + Name("note", n, which) + ".htm",
                           "<html><head><title>Note</title></head><body><p><a name=\"x\">A note</a> on chapter " +
                               std::to_string(n) + ".</p></body></html>\r\n");
        WriteFileBytes(folder + Name("img", n, ".jpg"), std::string("\xFF\xD8\xFF\xE0 picture \xFF\xD9", 14));
    }
    return documents;
}

// A generated book in a folder of the system's temporary folder, made once per size.
struct GeneratedBook {
    std::string folder;
    StringList documents;
    explicit GeneratedBook(int chapters) {
        folder = (std::filesystem::temp_directory_path() / ("quillory-bench-book-" + std::to_string(chapters))).string() + "/";
        std::filesystem::remove_all(folder);
        documents = WriteBook(folder, chapters);
    }
    ~GeneratedBook() { std::filesystem::remove_all(folder); }
};

GeneratedBook& Book(int chapters) {
    static std::map<int, std::unique_ptr<GeneratedBook>> books;
    auto& b = books[chapters];
    if (!b) b = std::make_unique<GeneratedBook>(chapters);
    return *b;
}

void BM_AssemblePackage(benchmark::State& state) {
    const int chapters = static_cast<int>(state.range(0));
    GeneratedBook& book = Book(chapters);
    const std::string program =
        (std::filesystem::temp_directory_path() / ("quillory-bench-program-" + std::to_string(chapters))).string() + "/";
    Globals globals;
    globals.ProgramFolder = program;
    globals.WorkFolder = program + "Temporary Ebook Files/";
    globals.SourceFolder = book.folder;
    globals.ExLibrisImageShown = true;
    AssemblyInput input;
    input.DocumentList = book.documents;
    input.CreateToc = true;
    input.ExLibrisImageJpeg = std::string("\xFF\xD8\xFF\xE0 picture \xFF\xD9", 14);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(program);
        CreateFolder(globals.WorkFolder);
        PublicationRecord info;
        info.Title = "Generated";
        info.PackageFileName = "Generated.opf";
        BuildTocEntries(info, input.DocumentList, globals.SourceFolder);
        state.ResumeTiming();
        AssemblePackage(info, globals, input);
        benchmark::DoNotOptimize(info.ItemIds.Count());
    }
    state.counters["files"] = static_cast<double>(ListFiles(globals.WorkFolder).size());
    std::filesystem::remove_all(program);
}
BENCHMARK(BM_AssemblePackage)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The Table of Contents page's entries for the same books (read before the run).
void BM_BuildTocEntries(benchmark::State& state) {
    GeneratedBook& book = Book(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PublicationRecord info;
        BuildTocEntries(info, book.documents, book.folder);
        benchmark::DoNotOptimize(info.TocTargets.Count());
    }
}
BENCHMARK(BM_BuildTocEntries)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The renames alone: every chapter's 40 KB text against the book's rules (3 per chapter
// plus the two table-of-contents rules), as ConvertDocuments applies them.
void BM_ApplyRenames(benchmark::State& state) {
    const int chapters = static_cast<int>(state.range(0));
    StringList rules;
    for (int n = 1; n <= chapters; ++n) {
        for (const std::string& name : {Name("ch", n, ".htm"), Name("note", n, "a.htm"), Name("note", n, "b.htm")})
            rules.Add(name + "=" + name + ".xhtml");
    }
    rules.Add("toc.htm=toc.xhtml");
    rules.Add("toc.html=toc.xhtml");
    rules.Sort();
    const RenameRules compiled(rules);
    Rng rng;
    const std::string text = Chapter(chapters / 2, chapters, rng);
    for (auto _ : state) {
        std::string page = text;
        compiled.Apply(page);
        benchmark::DoNotOptimize(page.data());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(text.size()));
}
BENCHMARK(BM_ApplyRenames)->Arg(250)->Arg(1000)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--write-book") {
        WriteBook(IncludeTrailingSlash(argv[2]), std::atoi(argv[3]));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
