// The whole publication of a book as the Publishing page runs it: the assembly run, then
// the publication run with the real compiler (its checks and its encoding) and the
// copies into the book folder. Books: the fixture book of the tests and a generated book
// of 250 chapters (bench_assembly --write-book makes it). Each run takes seconds to
// minutes, so each is timed once; the counters split it:
//   assembly_s   AssemblePackage
//   checks_s     the compiler's checks of the package (from its log's summary)
//   encoding_s   the encoding (from the same summary)
//   publish_s    Publish as a whole: compiler process, log, copies, word proof
//   the word proof alone, run again on the published work folder:
//   proof_source_s     the author's pages read (inside Publish, beside the compiler)
//   proof_book_s       the .lit read back and its words compared (after the compiler)
//   proof_cpu_s        CPU time of both; publication_cpu_s that of the whole publication
//                      (this process and the compiler); proof_cpu_pct the proof's CPU
//                      as a share of the publication's without it
//   proof_wait_pct     proof_book_s as a share of the publication's wall time without it
//
// Needs build/bin/Kestrune (the compiler); calibre's ebook-convert only with
// KESTRUNE_ENCODER=calibre.
//
//   bench_publish --write-package FOLDER fixture|N   assembles the fixture book or the
//   generated book of N chapters and leaves the package in FOLDER (for
//   compare-encoders.sh)
//   bench_publish --prove PACKAGE BOOK [EPUB] [RUNS]   the word proof alone on a
//   published book (its package, .lit and EPUB copy): the CPU time of reading the
//   author's pages and of proving the book (median of RUNS), and the report
//   bench_publish --same-words FOLDER...   every .lit book below the folders read back
//   twice: the word proof's text of each page (from its binary markup) against PageText
//   of the page's XHTML; lists each page where they differ, exits 1 if any does
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "book/Globals.h"
#include "book/PublicationRecord.h"
#include "frontmatter/TableOfContents.h"
#include "package/Assembly.h"
#include "platform/FileSystem.h"
#include "publish/Publication.h"
#include "publish/WordProof.h"
#include "LitReader.h"

using namespace quillory;
namespace fs = std::filesystem;

namespace {

std::string BuildFolder() { return ExecutableFolder() + "../"; }

std::string FixturesFolder() {
    const char* env = std::getenv("QUILLORY_FIXTURES");
    return env ? IncludeTrailingSlash(env) : BuildFolder() + "../tests/fixtures/";
}

// "checks 0.01 s, encoding 3.45 s" from the compiler's summary entry.
double SummarySeconds(const std::string& log, const std::string& name) {
    const std::size_t at = log.rfind(name + " ");
    return at == std::string::npos ? -1 : std::atof(log.c_str() + at + name.size() + 1);
}

// CPU time of this process (all its threads) and of its ended children (the compiler).
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Book {
    std::string sourceFolder;
    StringList documents;
    std::string title;
};

// Assembles book into a fresh program folder (the compiler copied beside it); false
// with a reason when the compiler is not built.
bool Assemble(const Book& book, const std::string& program, Globals& globals, PublicationRecord& info,
              std::string* problem) {
    fs::remove_all(program);
    globals.ProgramFolder = program;
    globals.WorkFolder = program + kWorkFolderName + "/";
    globals.DocumentsFolder = program + "Documents/";
    globals.SourceFolder = book.sourceFolder;
    globals.ExLibrisImageShown = true;
    CreateFolder(globals.WorkFolder);
    CreateFolder(globals.DocumentsFolder);
    if (!CopyFileReplacing(BuildFolder() + "bin/" + kCompilerFileName, program + kCompilerFileName)) {
        *problem = "the compiler is not built (build/bin/Kestrune)";
        return false;
    }
    fs::permissions(program + kCompilerFileName, fs::perms::owner_exec, fs::perm_options::add);

    info.Title = book.title;
    info.AuthorFirstName = "Bench";
    info.AuthorLastName = "Mark";
    info.BaseName = "Bench";
    info.PackageFileName = "Bench.opf";
    info.LitFileName = "Bench.lit";
    info.IdentifierScheme = "Quillory";
    info.IdentifierValue = "1";
    info.Language = "en-us";
    info.PublicationDate = TodayText();
    AssemblyInput input;
    input.DocumentList = book.documents;
    input.CreateToc = true;
    input.ExLibrisImageJpeg = ReadFileBytes(FixturesFolder() + "book/ferry.jpg");
    BuildTocEntries(info, input.DocumentList, globals.SourceFolder);
    AssemblePackage(info, globals, input);
    return true;
}

void PublishBook(benchmark::State& state, const Book& book) {
    const std::string program = (fs::temp_directory_path() / "quillory-bench-publish").string() + "/";
    for (auto _ : state) {
        Globals globals;
        PublicationRecord info;
        std::string problem;
        using Clock = std::chrono::steady_clock;
        const double c0 = ProcessCpuSeconds(), k0 = ChildCpuSeconds();
        const auto t0 = Clock::now();
        if (!Assemble(book, program, globals, info, &problem)) {
            state.SkipWithError(problem.c_str());
            return;
        }
        const auto t1 = Clock::now();
        PublishOptions options;
        options.SourceNew = true;
        const PublishOutcome outcome = Publish(info, globals, options);
        const auto t2 = Clock::now();
        const double c2 = ProcessCpuSeconds();
        if (!outcome.Completed) {
            state.SkipWithError(("publication failed: " + outcome.FinishedText + "\n" + outcome.LogText).c_str());
            return;
        }
        state.counters["assembly_s"] = std::chrono::duration<double>(t1 - t0).count();
        state.counters["publish_s"] = std::chrono::duration<double>(t2 - t1).count();
        state.counters["checks_s"] = SummarySeconds(outcome.LogText, "checks");
        state.counters["encoding_s"] = SummarySeconds(outcome.LogText, "encoding");
        state.counters["book_MB"] = static_cast<double>(FileSize(outcome.SavedBook)) / 1e6;
        // The proof again, alone: the author's pages (read beside the compiler inside
        // Publish), then the book read back and compared (after the compiler).
        const double c3 = ProcessCpuSeconds();
        const auto t3 = Clock::now();
        const ProofSource source = ReadProofSource(globals.WorkFolder + info.PackageFileName, true);
        const auto t3a = Clock::now();
        const WordProofReport proof = ProveWords(source, globals.WorkFolder + info.LitFileName, nullptr);
        const auto t4 = Clock::now();
        const double c4 = ProcessCpuSeconds();
        if (proof.Missing) {
            state.SkipWithError(("the word proof failed: " + proof.Sentence).c_str());
            return;
        }
        const double sourceSeconds = std::chrono::duration<double>(t3a - t3).count();
        const double bookSeconds = std::chrono::duration<double>(t4 - t3a).count();
        const double publicationCpu = (c2 - c0) + (ChildCpuSeconds() - k0);
        state.counters["proof_source_s"] = sourceSeconds;
        state.counters["proof_book_s"] = bookSeconds;
        state.counters["proof_cpu_s"] = c4 - c3;
        state.counters["publication_cpu_s"] = publicationCpu;
        state.counters["proof_cpu_pct"] = 100.0 * (c4 - c3) / (publicationCpu - (c4 - c3));
        // What the author waits for: the book's part (the pages are read while the compiler works).
        state.counters["proof_wait_pct"] =
            100.0 * bookSeconds / (std::chrono::duration<double>(t2 - t0).count() - bookSeconds);
    }
    fs::remove_all(program);
}

Book FixtureBook() {
    return {FixturesFolder() + "book/", {"chapter1.htm", "chapter2.html", "epilogue.txt", "afterword.xhtml"},
            "The Crossing"};
}

// The generated book of the assembly benchmark, written into folder.
bool GeneratedBook(int chapters, const std::string& folder, Book* book) {
    fs::remove_all(folder);
    std::string command = "'";
    command += ExecutableFolder() + "bench_assembly' --write-book '" + folder + "' " + std::to_string(chapters);
    if (std::system(command.c_str()) != 0) return false;
    *book = Book{folder, {}, "Generated"};
    for (int n = 1; n <= chapters; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "ch%04d.htm", n);
        book->documents.Add(name);
    }
    return true;
}

void BM_PublishFixtureBook(benchmark::State& state) { PublishBook(state, FixtureBook()); }
BENCHMARK(BM_PublishFixtureBook)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_PublishGeneratedBook(benchmark::State& state) {
    const int chapters = static_cast<int>(state.range(0));
    const std::string folder = (fs::temp_directory_path() / ("quillory-bench-publish-book-" + std::to_string(chapters))).string() + "/";
    // The generator of the assembly benchmark, so both measure the same book.
    Book book;
    if (!GeneratedBook(chapters, folder, &book)) {
        state.SkipWithError("bench_assembly --write-book failed");
        return;
    }
    PublishBook(state, book);
    fs::remove_all(folder);
}
BENCHMARK(BM_PublishGeneratedBook)->Arg(250)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// bench_publish --write-package FOLDER fixture|N: assembles the fixture book or the
// generated book of N chapters and leaves its package (the compiler's input) in FOLDER.
int WritePackage(const std::string& folder, const std::string& which) {
    Book book;
    const std::string sources = folder + ".sources/";
    if (which == "fixture") {
        book = FixtureBook();
    } else if (!GeneratedBook(std::atoi(which.c_str()), sources, &book)) {
        std::fprintf(stderr, "bench_assembly --write-book failed\n");
        return 1;
    }
    const std::string program = IncludeTrailingSlash(folder) + ".program/";
    Globals globals;
    PublicationRecord info;
    std::string problem;
    if (!Assemble(book, program, globals, info, &problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    for (const auto& e : fs::directory_iterator(globals.WorkFolder))
        fs::rename(e.path(), fs::path(folder) / e.path().filename());
    fs::remove_all(program);
    fs::remove_all(sources);
    std::printf("%s%s\n", IncludeTrailingSlash(folder).c_str(), info.PackageFileName.c_str());
    return 0;
}

// bench_publish --prove PACKAGE BOOK [EPUB] [RUNS]: the word proof of a published book,
// run RUNS times (3); prints the median CPU seconds of its two parts and its report (the
// sentence and the log's entries), so that two builds can be compared by their output.
int Prove(int argc, char** argv) {
    const std::string package = argv[2], book = argv[3];
    const bool withEpub = argc >= 5 && std::string(argv[4]) != "-";
    const std::string epub = withEpub ? ReadFileBytes(argv[4]) : std::string();
    const int runs = argc >= 6 ? std::max(1, std::atoi(argv[5])) : 3;
    PrepareWordProof();
    std::vector<double> sourceCpu, bookCpu;
    WordProofReport report;
    for (int i = 0; i < runs; ++i) {
        const double c0 = ProcessCpuSeconds();
        const ProofSource source = ReadProofSource(package, true);
        const double c1 = ProcessCpuSeconds();
        // The book part: the .lit read back and, with an EPUB, its pages read back.
        const EpubReadBack back = withEpub ? ReadEpubBack(epub) : EpubReadBack{};
        report = ProveWords(source, book, withEpub ? &back : nullptr);
        const double c2 = ProcessCpuSeconds();
        sourceCpu.push_back(c1 - c0);
        bookCpu.push_back(c2 - c1);
    }
    std::sort(sourceCpu.begin(), sourceCpu.end());
    std::sort(bookCpu.begin(), bookCpu.end());
    std::fprintf(stderr, "author's pages %.3f s CPU, book%s proven %.3f s CPU (medians of %d)\n", sourceCpu[runs / 2],
                 withEpub ? " and EPUB copy" : "", bookCpu[runs / 2], runs);
    std::printf("%s\n%s", report.Sentence.c_str(), report.LogEntries.c_str());
    return 0;
}

// bench_publish --same-words FOLDER...: the word proof's pages of each .lit book against
// PageText of the XHTML the reader makes of them.
int SameWords(int argc, char** argv) {
    std::size_t books = 0, pages = 0, fromXhtml = 0, words = 0, different = 0, unreadable = 0;
    for (int a = 2; a < argc; ++a)
        for (const auto& entry : fs::recursive_directory_iterator(argv[a])) {
            if (!entry.is_regular_file() || entry.path().extension() != ".lit") continue;
            const std::string path = entry.path().string();
            kestrune::lit::LitBook book;
            std::vector<std::string> proof;
            try {
                book = kestrune::lit::ReadLitFile(path);
            } catch (const kestrune::lit::LitReadError& e) {
                std::printf("%s: not read (%s)\n", path.c_str(), e.what());
                ++unreadable;
                continue;
            }
            std::size_t viaXhtml = 0;
            proof = LitBookPages(FromNativePath(path), &viaXhtml);
            ++books;
            fromXhtml += viaXhtml;
            if (proof.size() != book.pages.size()) {
                std::printf("%s: %zu pages against %zu\n", path.c_str(), proof.size(), book.pages.size());
                ++different;
                continue;
            }
            for (std::size_t i = 0; i < proof.size(); ++i) {
                std::size_t n = 0;
                const std::string expected = PageText(book.pages[i].xhtml, &n);
                ++pages;
                words += n;
                if (proof[i] == expected) continue;
                ++different;
                std::size_t at = 0;
                while (at < proof[i].size() && at < expected.size() && proof[i][at] == expected[at]) ++at;
                std::printf("%s: page %s differs at byte %zu: \"%s\" against \"%s\"\n", path.c_str(),
                            book.pages[i].href.c_str(), at, proof[i].substr(at, 40).c_str(), expected.substr(at, 40).c_str());
            }
        }
    std::printf("%zu books, %zu pages (%zu read through their XHTML), %zu words; %zu differ, %zu books not read\n", books,
                pages, fromXhtml, words, different, unreadable);
    return different == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--same-words") return SameWords(argc, argv);
    if (argc >= 4 && argc <= 6 && std::string(argv[1]) == "--prove") return Prove(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--write-package") {
        fs::create_directories(argv[2]);
        return WritePackage(fs::absolute(argv[2]).string() + "/", argv[3]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
