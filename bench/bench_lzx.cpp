// LZX encoding of the LIT writer's compressed section on generated book markup of 1 MB and
// 8 MB: throughput, and the compressed size as a fraction of the input ("ratio").
//   bench_lzx                              runs the benchmarks
//   bench_lzx --write-markup FILE MB       writes the generated markup, to feed other encoders
#include <benchmark/benchmark.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lit/Lzx.h"

namespace {

using quillory::kestrune::lit::LzxEncode;
using quillory::kestrune::lit::LzxMode;

// Chapters of paragraphs: words drawn with a skewed frequency from a vocabulary of a few
// thousand made-up words (with Latin-1 letters), punctuation, inline tags with attributes,
// headings, links and entities, CR LF line ends.
std::string MakeMarkup(std::size_t size) {
    std::mt19937 rng(7);
    static const char* const syllables[] = {"an", "ber", "co", "dal", "e", "fen", "gor", "hi", "is", "jo",
                                            "ka", "lin", "mo", "ne", "or", "pe", "qu", "ra", "st", "th",
                                            "u", "ve", "wy", "x", "ya", "z\xE9", "\xE6l", "\xF6r", "ing", "ed"};
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 4000; ++i) {
        std::string w;
        const int n = 1 + static_cast<int>(rng() % 3) + (i > 200 ? 1 : 0);
        for (int k = 0; k < n; ++k) w += syllables[rng() % 30];
        vocabulary.push_back(w);
    }
    auto word = [&] {
        // Roughly Zipf: small indexes are far more common.
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        return vocabulary[static_cast<std::size_t>(std::pow(4000.0, u)) - 1];
    };
    std::string t;
    t.reserve(size + 256);
    int chapter = 0;
    while (t.size() < size) {
        ++chapter;
        t += "<h2 class=\"chapter\" id=\"ch" + std::to_string(chapter) + "\">Chapter " + std::to_string(chapter) +
             "</h2>\r\n";
        const int paragraphs = 10 + static_cast<int>(rng() % 30);
        for (int p = 0; p < paragraphs && t.size() < size; ++p) {
            t += "<p class=\"body\">";
            const int words = 20 + static_cast<int>(rng() % 120);
            for (int w = 0; w < words; ++w) {
                const unsigned r = rng() % 100;
                std::string s = word();
                if (w == 0) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
                if (r < 3) s = "<em>" + s + "</em>";
                else if (r < 4) s = "<a href=\"ch" + std::to_string(rng() % 400) + ".html#p" + std::to_string(rng() % 50) + "\">" + s + "</a>";
                else if (r < 5) s += "&#8212;";
                t += s;
                t += r < 8 ? ", " : r < 12 ? ". " : " ";
            }
            t += "</p>\r\n";
        }
    }
    t.resize(size);
    return t;
}

const std::string& Markup(std::size_t megabytes) {
    static const std::string m1 = MakeMarkup(1u << 20), m8 = MakeMarkup(8u << 20);
    return megabytes == 1 ? m1 : m8;
}

void Encode(benchmark::State& state, LzxMode mode) {
    const std::string& input = Markup(static_cast<std::size_t>(state.range(0)));
    std::size_t compressed = 0;
    for (auto _ : state) {
        const auto out = LzxEncode(input, mode);
        compressed = out.data.size();
        benchmark::DoNotOptimize(out.data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
    state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(input.size());
}

void BM_LzxCompressed(benchmark::State& state) { Encode(state, LzxMode::Compressed); }
void BM_LzxStored(benchmark::State& state) { Encode(state, LzxMode::Stored); }

BENCHMARK(BM_LzxCompressed)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzxStored)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--write-markup") {
        std::ofstream(argv[2], std::ios::binary) << MakeMarkup(static_cast<std::size_t>(std::atof(argv[3]) * (1 << 20)));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
