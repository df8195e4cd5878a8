// Speed and memory of the document conversion on generated books.
//
//   bench_convert                           the Google Benchmark runs (4 MB and 16 MB books)
//   bench_convert --write-html PATH MB      writes the generated HTML book of MB megabytes
//   bench_convert --convert-html PATH OUT   converts one HTML file (as the assembly run does)
//                                           and writes the page; prints the conversion time
//   bench_convert --copy-html PATH OUT      reads and writes the same way without converting: the
//                                           page is the DOCTYPE line and the document as it is
//   bench_convert --fingerprints N PATH...  one line per file under the paths and per random
//                                           document (N of them, fixed seed): a hash of each
//                                           output of the conversion, for compare-conversions.sh
//   bench_convert --scaling [ROUNDS]        fastest of ROUNDS alternating 4 MB / 16 MB runs
//   bench_convert --hostile [ROUNDS]        the same for hostile patterns at 1 MB / 4 MB
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "convert/ElementBalance.h"
#include "convert/OptimizeXHTML.h"
#include "convert/PageText.h"
#include "convert/TextToXhtml.h"
#include "platform/FileSystem.h"
#include "platform/LargeMemory.h"
#include "platform/PlatformError.h"
#include "text/StringList.h"

// Heap accounting: every operator new and delete of the program goes through these, so a
// benchmark can read the peak of live heap bytes during one conversion.
namespace {
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void Count(void* p) {
    const long long now = g_live.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                          static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}
void Uncount(void* p) {
    if (p) g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}
}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    Count(p);
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
    Uncount(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// A small deterministic generator, so every run converts the same book.
struct Rng {
    unsigned long long s = 0x9E3779B97F4A7C15ull;
    unsigned Next(unsigned n) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<unsigned>(s % n);
    }
};

const char* const kWords[] = {"the", "sea", "was", "calm", "and", "the", "captain", "looked", "out",
                              "over", "waves", "towards", "harbour", "where", "lights", "of",
                              "town", "flickered", "in", "evening", "mist", "caf\xE9", "na\xEFve",
                              "said", "she", "quietly", "before", "turning", "away", "from", "window"};
const char* const kEntities[] = {"&eacute;", "&mdash;", "&amp;", "&nbsp;", "&#8217;", "&quot;",
                                 "&lt;", "&gt;", "&copy;", "&hellip;"};

void Words(std::string& out, Rng& rng, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += kWords[rng.Next(sizeof kWords / sizeof *kWords)];
        if (rng.Next(12) == 0) out += kEntities[rng.Next(sizeof kEntities / sizeof *kEntities)];
    }
}

// An old HTML book of about `bytes` bytes: chapters with named anchors, paragraphs with
// b, i and font tags, entities, links, pictures and now and then a table or a centred line.
std::string HtmlBook(std::size_t bytes) {
    Rng rng;
    std::string out;
    out.reserve(bytes + 4096);
    out += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<HTML>\r\n<HEAD>\r\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\r\n"
           "<TITLE>A Generated Book</TITLE>\r\n<SCRIPT LANGUAGE=\"JavaScript\">\r\n"
           "function go(u) { if (u.length > 0) window.location = u; }\r\n</SCRIPT>\r\n"
           "</HEAD>\r\n<BODY BGCOLOR=\"#FFFFFF\">\r\n";
    unsigned chapter = 0;
    while (out.size() < bytes) {
        if (rng.Next(40) == 0 || chapter == 0) {
            ++chapter;
            out += "<H2><A NAME=\"ch" + std::to_string(chapter) + "\"></A>Chapter " + std::to_string(chapter) +
                   "</H2>\r\n<CENTER><FONT FACE=\"Times New Roman\" SIZE=4><I>";
            Words(out, rng, 4);
            out += "</I></FONT></CENTER>\r\n";
        }
        switch (rng.Next(10)) {
            case 0: {
                out += "<TABLE BORDER=1 CELLPADDING=2 WIDTH=\"80%\">\r\n<TBODY>\r\n";
                for (int r = 0; r < 3; ++r) {
                    out += "<TR VALIGN=top><TD NOWRAP>";
                    Words(out, rng, 3);
                    out += "</TD><TD ALIGN=right>";
                    out += std::to_string(rng.Next(1000));
                    out += "&nbsp;&pound;</TD></TR>\r\n";
                }
                out += "</TBODY>\r\n</TABLE>\r\n";
                break;
            }
            case 1:
                out += "<P ALIGN=center><IMG SRC=\"images/plate" + std::to_string(rng.Next(50)) +
                       ".jpg\" ALT=\"A plate\" WIDTH=300 HEIGHT=200 BORDER=0><BR>\r\n";
                Words(out, rng, 6);
                out += "</P>\r\n";
                break;
            default: {
                out += "<P>";
                const unsigned sentences = 3 + rng.Next(5);
                for (unsigned s = 0; s < sentences; ++s) {
                    switch (rng.Next(6)) {
                        case 0:
                            out += "<B>";
                            Words(out, rng, 3);
                            out += "</B> ";
                            break;
                        case 1:
                            out += "<I>";
                            Words(out, rng, 2);
                            out += "</I> ";
                            break;
                        case 2:
                            out += "<FONT FACE=\"Arial\" SIZE=2 COLOR=\"#000080\">";
                            Words(out, rng, 4);
                            out += "</FONT> ";
                            break;
                        case 3:
                            out += "<A HREF=\"chapter" + std::to_string(rng.Next(30)) + ".htm#note\">";
                            Words(out, rng, 2);
                            out += "</A> ";
                            break;
                        default:
                            break;
                    }
                    Words(out, rng, 8 + rng.Next(12));
                    out += ".  ";
                    if (rng.Next(4) == 0) out += "\r\n";
                }
                out += "</P>\r\n";
            }
        }
    }
    out += "</BODY>\r\n</HTML>\r\n";
    return out;
}

// A plain-text book of about `bytes` bytes: lines of prose, indented paragraphs, blank lines.
std::string TextBook(std::size_t bytes) {
    Rng rng;
    std::string out;
    out.reserve(bytes + 256);
    while (out.size() < bytes) {
        if (rng.Next(6) == 0) out += "\r\n";
        if (rng.Next(3) == 0) out += rng.Next(2) ? "\t" : "    ";
        Words(out, rng, 8 + rng.Next(6));
        out += rng.Next(5) == 0 ? ".  Tom & Jerry" : ".";
        out += "\r\n";
    }
    return out;
}

const std::string& Book(bool html, std::size_t mb) {
    static std::string books[2][17];
    std::string& b = books[html ? 1 : 0][mb];
    if (b.empty()) b = html ? HtmlBook(mb << 20) : TextBook(mb << 20);
    return b;
}

void SetCounters(benchmark::State& state, std::size_t inputBytes, long long peakExtra, std::size_t outputBytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(inputBytes));
    state.counters["input_MB"] = static_cast<double>(inputBytes) / (1 << 20);
    state.counters["output_MB"] = static_cast<double>(outputBytes) / (1 << 20);
    state.counters["peak_heap_x_input"] = static_cast<double>(peakExtra) / static_cast<double>(inputBytes);
}

void BM_OptimizeDocument(benchmark::State& state) {
    const std::string& book = Book(true, static_cast<std::size_t>(state.range(0)));
    long long peakExtra = 0;
    std::size_t outSize = 0;
    for (auto _ : state) {
        std::string page;
        const long long before = g_live.load();
        g_peak.store(before);
        quillory::OptimizeDocument(book, "A Generated Book", page);
        peakExtra = g_peak.load() - before;
        outSize = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    SetCounters(state, book.size(), peakExtra, outSize);
}

void BM_TextToXhtml(benchmark::State& state) {
    const std::string& book = Book(false, static_cast<std::size_t>(state.range(0)));
    long long peakExtra = 0;
    std::size_t outSize = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = book;  // converted in place
        state.ResumeTiming();
        const long long before = g_live.load();
        g_peak.store(before);
        quillory::TextToXhtml(text, "A Generated Book");
        // The text's own buffer counts as input here, so subtract it from what is live.
        peakExtra = g_peak.load() - before;
        outSize = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    SetCounters(state, book.size(), peakExtra, outSize);
}

BENCHMARK(BM_OptimizeDocument)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextToXhtml)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string ReadAll(const char* path) {
    // Read as the wizard reads a document's bytes.
    try {
        return quillory::ReadFileBytes(path);
    } catch (const quillory::PlatformError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(1);
    }
}

}  // namespace

namespace {

std::uint64_t Fnv(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h ^ s.size();
}

// One line for an input: hashes of the page (the document's title replaced and kept), of
// the input balanced and finished on its own, and of the input as a tag rewritten and
// split. The title is the input up to its first line feed when that comes within 64
// bytes, as in the fuzz target.
void PrintFingerprint(const std::string& label, const std::string& input) {
    std::size_t cut = input.find('\n');
    if (cut == std::string::npos || cut > 64) cut = 0;
    const std::string title = input.substr(0, cut), text = input.substr(cut);
    std::string replaced = "unchanged", kept = "unchanged";
    quillory::OptimizeDocument(text, title, replaced, false);
    quillory::OptimizeDocument(text, title, kept, true);
    std::string balanced = input;
    quillory::BalanceElements(balanced, 0);
    std::string finished = "x\r\n" + input;
    quillory::FinishLines(finished, 3, true);
    std::string tag, items;
    if (input.size() < 4096) {
        tag = quillory::RewriteTag(input);
        quillory::StringList list;
        quillory::SplitTag(input, list);
        items = list.Text();
    }
    std::printf("%s", label.c_str());
    for (const std::string* out : {&replaced, &kept, &balanced, &finished, &tag, &items})
        std::printf(" %016llx", static_cast<unsigned long long>(Fnv(*out)));
    std::printf("\n");
}

// A random document made of the markup an old page holds, and of markup gone wrong.
std::string RandomDocument(std::mt19937_64& rng, int number) {
    static const char* const kTokens[] = {
        "<", ">", "&", ";", " ", "  ", "\r\n", "\r", "\n", "\t", "<script>", "</script>", "<SCRIPT language=x>",
        "<meta name=x>", "<META", "</meta>", "</META>", "<style>", "<STYLE type=\"text/css\">", "</style>", "</STYLE",
        "<style/>", "<!--", "-->", "<![CDATA[", "]]>", "<?xml version=\"1.0\"?>", "<?xml-stylesheet x?>", "<?pi?>",
        "<!DOCTYPE html>", "<title>", "</title>", "<TITLE>", "<head>", "</head>", "<HEAD >", "<body>", "</body>",
        "<BODY BGCOLOR=red>", "<html>", "</html>", "<HTML>", "<p>", "</p>", "<P ALIGN=CENTER CLASS=x STYLE=\"a:b\">",
        "<li>", "<ul>", "</ul>", "<td>", "<TD NOWRAP WIDTH=5>", "<tr>", "</tr>", "<table border=1>", "</table>",
        "<tbody>", "</TBODY>", "<font face=\"Arial\" size=3 color=\"#ff0000\">",
        "<FONT FACE=\"Times New Roman\" SIZE=7 STYLE=\"x:y\">", "</font>", "<b>", "</b>", "<i>", "</I>", "<center>",
        "</center>", "<div align=right style=\"q\">", "<div>", "</div>", "<br>", "<BR/>", "<hr size=2>",
        "<img src=x.jpg alt='a b'>", "<a name=\"n\">", "<a href=\"x&y\">", "</a>", "<span class=x lang=en>", "</span>",
        "<col span=2>", "<x-y z>", "<1>", "< p>", "&amp;", "&eacute;", "&Eacute;", "&#233;", "&#x41;", "&foo;",
        "&nbsp;", "&amp", "word", "Word ", "caf\xe9", "\x80\xff", "=", "\"", "'", "/", "<a b=\"c>", "x=\"y\"",
        "<p =x>", "<p a=b a=c>", "<dd>", "<dt>", "<option>", "<h1 align=left>", "</h1>", "<strong>", "<u>", "<s>",
        "<plaintext>", "<strike>", "</strong>", "<link rel=stylesheet href=a.css>", "<base href=x>", "<q cite=x>"};
    const std::size_t count = sizeof kTokens / sizeof *kTokens;
    std::string doc;
    const int length = 1 + static_cast<int>(rng() % (number % 10 == 0 ? 400 : 40));
    for (int k = 0; k < length; ++k) {
        const std::size_t t = rng() % (count + 3);
        if (t == count + 2)
            doc += '\0';
        else if (t >= count)
            doc += static_cast<char>(rng() % 256);
        else
            doc += kTokens[t];
    }
    return doc;
}

void Fingerprints(int random, int argc, char** argv) {
    namespace fs = std::filesystem;
    for (int i = 0; i < argc; ++i) {
        std::vector<fs::path> files;
        if (fs::is_directory(argv[i])) {
            for (const auto& e : fs::recursive_directory_iterator(argv[i]))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.emplace_back(argv[i]);
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            std::ifstream in(f, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            PrintFingerprint(f.string(), bytes);
        }
    }
    std::mt19937_64 rng(42);
    for (int r = 0; r < random; ++r) PrintFingerprint("random" + std::to_string(r), RandomDocument(rng, r));
}

}  // namespace

// Converts the 4 MB and the 16 MB book in turn, `rounds` times, and prints the fastest
// time of each with their ratio. Alternating the sizes keeps a burst of load on a shared
// machine from favouring one of them; the fastest run is the least disturbed.
void Scaling(int rounds) {
    using Clock = std::chrono::steady_clock;
    struct Row {
        const char* name;
        bool html;
    } rows[] = {{"OptimizeDocument", true}, {"TextToXhtml", false}};
    for (const Row& row : rows) {
        double best[2] = {1e9, 1e9};
        const std::size_t sizes[2] = {4, 16};
        for (int r = 0; r < rounds; ++r) {
            for (int k = 0; k < 2; ++k) {
                const std::string& book = Book(row.html, sizes[k]);
                std::string text = book, page;
                const auto start = Clock::now();
                if (row.html)
                    quillory::OptimizeDocument(text, "A Generated Book", page);
                else
                    quillory::TextToXhtml(text, "A Generated Book");
                const std::chrono::duration<double> took = Clock::now() - start;
                best[k] = std::min(best[k], took.count());
            }
        }
        std::printf("%-17s 4 MB %8.1f ms (%6.1f MB/s)  16 MB %8.1f ms (%6.1f MB/s)  16/4 time %.2f\n", row.name,
                    best[0] * 1e3, 4 / best[0], best[1] * 1e3, 16 / best[1], best[1] / best[0]);
    }
}

// Inputs built to make a careless pass slow: one pattern repeated to 1 MB and to 4 MB.
// Every one must take about four times as long at 4 MB as at 1 MB.
void HostileScaling(int rounds) {
    using Clock = std::chrono::steady_clock;
    const struct {
        const char* name;
        const char* head;
        const char* pattern;
    } rows[] = {
        {"ampersands", "<html><body>", "&"},
        {"references", "<html><body>", "&eacute;&#233;&foo;&amp"},
        {"tag starts", "<html><body>", "<"},
        {"one long tag", "<html><body><a ", "href=x&y style=\"a b\" "},
        {"tags and blanks", "<html><body>", " <b> </b> "},
        {"scripts", "<html><body>", "<script>x</script>"},
        {"unended script", "<html><body><script>", "x"},
        {"meta elements", "<html><head>", "<meta name=x></meta>"},
        {"almost titles", "<html>", "<titlex<headx<htmlx"},
        {"lone line breaks", "<html><body>", "a\n  \r"},
    };
    for (const auto& row : rows) {
        double best[2] = {1e9, 1e9};
        std::string texts[2];
        for (int k = 0; k < 2; ++k) {
            const std::size_t size = std::size_t{1} << (k ? 22 : 20);
            texts[k] = row.head;
            while (texts[k].size() < size) texts[k] += row.pattern;
        }
        for (int r = 0; r < rounds; ++r) {
            for (int k = 0; k < 2; ++k) {
                std::string page;
                const auto start = Clock::now();
                quillory::OptimizeDocument(texts[k], "T", page);
                const std::chrono::duration<double> took = Clock::now() - start;
                best[k] = std::min(best[k], took.count());
            }
        }
        std::printf("%-17s 1 MB %8.2f ms  4 MB %8.2f ms  4/1 time %.2f\n", row.name, best[0] * 1e3,
                    best[1] * 1e3, best[1] / best[0]);
    }
}

int main(int argc, char** argv) {
    // Large buffers always come fresh from the system: glibc's adaptive mmap threshold
    // would otherwise let some sizes reuse warm memory and not others, and the ratio
    // between two sizes would measure the allocator (first touch of a page is costly on a
    // virtual machine) rather than the conversion. 128 KiB is glibc's own starting value.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    if (argc >= 2 && std::strcmp(argv[1], "--scaling") == 0) {
        Scaling(argc >= 3 ? std::atoi(argv[2]) : 10);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--fingerprints") == 0) {
        Fingerprints(std::atoi(argv[2]), argc - 3, argv + 3);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--hostile") == 0) {
        HostileScaling(argc >= 3 ? std::atoi(argv[2]) : 5);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--write-html") == 0) {
        const std::string book = HtmlBook(static_cast<std::size_t>(std::atoi(argv[3])) << 20);
        std::ofstream(argv[2], std::ios::binary) << book;
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--convert-html") == 0) {
        const std::string text = ReadAll(argv[2]);
        std::string page;
        const auto start = std::chrono::steady_clock::now();
        quillory::OptimizeDocument(text, "A Generated Book", page);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::ofstream(argv[3], std::ios::binary).write(page.data(), static_cast<std::streamsize>(page.size()));
        std::printf("%.4f\n", took.count());
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--copy-html") == 0) {
        // What a process that reads the book and writes a page of its size costs at
        // least: the floor under the --convert-html figures.
        const std::string text = ReadAll(argv[2]);
        const auto start = std::chrono::steady_clock::now();
        std::string page;
        quillory::ReserveLargeText(page, text.size() + 64);
        page = "<!DOCTYPE html SYSTEM \"oeb101.dtd\">\r\n";
        page += text;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::ofstream(argv[3], std::ios::binary).write(page.data(), static_cast<std::streamsize>(page.size()));
        std::printf("%.4f\n", took.count());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
