// Throughput of the text primitives and encodings on a generated book-like text.
// Each benchmark runs at 8 MB and 16 MB so linear growth shows in the bytes per second.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "text/Encodings.h"
#include "text/TextUtils.h"

namespace {

// Paragraph-like text with blank lines, runs of blanks, tags and Latin-1 letters.
std::string MakeText(std::size_t size) {
    // The fixed seed makes every run produce the same text. Both sizes use the same seed, so the 8
    // MB text is the first 8 MB of the 16 MB one.
    std::mt19937 rng(42);
    static const char* words[] = {"the", "Quillory", "caf\xE9", "<p>", "</p>", "and", "na\xEFve",
                                  "chapter", "<b>bold</b>", "&amp;", "a", "story"};
    std::string t;
    // One pass appends at most 22 bytes: the 11-byte "<b>bold</b>", three blanks, "\r\n" and "
    // \r\n\r\n". The extra 64 therefore avoids any reallocation before the final cut.
    t.reserve(size + 64);
    while (t.size() < size) {
        // A single draw picks the word from its low bits. Shifted bits then decide a triple blank
        // (1 in 7), a line break (1 in 13) and a blank line with trailing blanks (1 in 61).
        const unsigned r = rng();
        t += words[r % 12];
        t += (r >> 8) % 7 == 0 ? "   " : " ";
        if ((r >> 12) % 13 == 0) t += "\r\n";
        if ((r >> 16) % 61 == 0) t += "  \r\n\r\n";
    }
    // Cutting to exactly size may split a word or a "\r\n" at the end.
    t.resize(size);
    return t;
}

const std::string& Text(std::size_t size) {
    // The texts are built once, on the first call, before any timing loop starts. Any size other
    // than 8 MB gets the 16 MB text.
    static std::string t8 = MakeText(8u << 20), t16 = MakeText(16u << 20);
    return size == (8u << 20) ? t8 : t16;
}

void BM_FindText(benchmark::State& state) {
    const std::string& t = Text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Searching starts at 1 and ends when FindText returns 0. Stepping one past each hit
        // counts every match.
        int p = 1, n = 0;
        while ((p = quillory::FindText("<B>", t, p, quillory::Match::IgnoringCase)) != 0) ++p, ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ReplaceAll(benchmark::State& state) {
    const std::string& src = Text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // The primitive edits in place, so each iteration copies the source, and that copy is part
        // of the measured time.
        std::string t = src;
        quillory::ReplaceText("\r\n", "<br />\r\n", t, quillory::Match::Exact, quillory::Replace::All);
        benchmark::DoNotOptimize(t.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_RemoveBlankLines(benchmark::State& state) {
    const std::string& src = Text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string t = src;
        quillory::RemoveBlankLines(t);
        benchmark::DoNotOptimize(t.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_CollapseSpaces(benchmark::State& state) {
    const std::string& src = Text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string t = src;
        quillory::CollapseSpaces(t);
        benchmark::DoNotOptimize(t.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_AnsiToUtf8(benchmark::State& state) {
    const std::string& src = Text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(quillory::AnsiToUtf8(src).data());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Utf8ToAnsi(benchmark::State& state) {
    // The Latin-1 text is converted once, outside the timing. Bytes processed still counts its
    // Latin-1 size, although the UTF-8 input is longer.
    const std::string utf8 = quillory::AnsiToUtf8(Text(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(quillory::Utf8ToAnsi(utf8).data());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

// Every benchmark runs at 8388608 and 16777216 bytes and reports in milliseconds.
#define SIZES ->Arg(8 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_FindText) SIZES;
BENCHMARK(BM_ReplaceAll) SIZES;
BENCHMARK(BM_RemoveBlankLines) SIZES;
BENCHMARK(BM_CollapseSpaces) SIZES;
BENCHMARK(BM_AnsiToUtf8) SIZES;
BENCHMARK(BM_Utf8ToAnsi) SIZES;
BENCHMARK_MAIN();
