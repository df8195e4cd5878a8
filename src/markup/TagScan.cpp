#include "markup/TagScan.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif
#include <unordered_set>

#include "platform/FileSystem.h"
#include "platform/TextFiles.h"
#include "text/StringList.h"

namespace quillory {

namespace {

// Does the needle's rest (from its second character) stand at `at`, ignoring ASCII case?
bool RestMatches(std::string_view text, std::string_view needle, std::size_t at) {
    std::size_t k = 1;
    while (k < needle.size() && FoldAscii(static_cast<unsigned char>(text[at + k])) == needle[k]) ++k;
    return k == needle.size();
}

#if defined(__SSE2__)
// 16 places at a time (32 where the processor has AVX2), the needle's first character and
// its third (its second, for a needle of two) compared at once, a lower-case letter
// matching either case: every tag begins with "<" and many end tags with "</", so the
// third character is the one that tells them apart, and only the few places where both
// match are looked at closely. Each width's loop leaves `from` where its last whole block
// ended.
std::size_t OtherCompared(std::string_view needle) { return needle.size() >= 3 ? 2 : 1; }
char FoldBit(char c) { return c >= 'a' && c <= 'z' ? 0x20 : 0; }

// The candidates of one block (bit i: the place from + i) looked at in order. True when
// the search is decided: *found is then the match, or npos when no later place can hold
// the needle either.
bool DecidedInBlock(std::string_view text, std::string_view needle, std::size_t from, unsigned bits,
                    std::size_t* found) {
    for (; bits != 0; bits &= bits - 1) {
        const std::size_t at = from + static_cast<std::size_t>(__builtin_ctz(bits));
        if (at + needle.size() > text.size()) {
            *found = std::string_view::npos;
            return true;
        }
        if (RestMatches(text, needle, at)) {
            *found = at;
            return true;
        }
    }
    return false;
}

std::size_t FindBlockwise(std::string_view text, std::string_view needle, std::size_t& from) {
    const std::size_t other = OtherCompared(needle);
    const __m128i fold0 = _mm_set1_epi8(FoldBit(needle[0])), first = _mm_set1_epi8(needle[0]);
    const __m128i foldN = _mm_set1_epi8(FoldBit(needle[other])), second = _mm_set1_epi8(needle[other]);
    const char* s = text.data();
    std::size_t found = std::string_view::npos;
    for (; from + 16 + other <= text.size(); from += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + from));
        const __m128i there = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + from + other));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(here, fold0), first),
                                           _mm_cmpeq_epi8(_mm_or_si128(there, foldN), second));
        if (DecidedInBlock(text, needle, from, static_cast<unsigned>(_mm_movemask_epi8(both)), &found)) return found;
    }
    return std::string_view::npos;
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) std::size_t FindBlockwiseWide(std::string_view text, std::string_view needle,
                                                               std::size_t& from) {
    const std::size_t other = OtherCompared(needle);
    const __m256i fold0 = _mm256_set1_epi8(FoldBit(needle[0])), first = _mm256_set1_epi8(needle[0]);
    const __m256i foldN = _mm256_set1_epi8(FoldBit(needle[other])), second = _mm256_set1_epi8(needle[other]);
    const char* s = text.data();
    std::size_t found = std::string_view::npos;
    // The places in the 32 from `at` where both compared characters match.
#define QUILLORY_WIDE_CANDIDATES(at)                                                                              \
    _mm256_and_si256(                                                                                             \
        _mm256_cmpeq_epi8(_mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + (at))), fold0), \
                          first),                                                                                 \
        _mm256_cmpeq_epi8(                                                                                        \
            _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + (at) + other)), foldN), second))
    // Two blocks per step: most steps find no candidate in either.
    for (; from + 64 + other <= text.size(); from += 64) {
        const __m256i low = QUILLORY_WIDE_CANDIDATES(from), high = QUILLORY_WIDE_CANDIDATES(from + 32);
        const __m256i any = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(any, any)) continue;
        if (DecidedInBlock(text, needle, from, static_cast<unsigned>(_mm256_movemask_epi8(low)), &found))
            return found;
        if (DecidedInBlock(text, needle, from + 32, static_cast<unsigned>(_mm256_movemask_epi8(high)), &found))
            return found;
    }
    for (; from + 32 + other <= text.size(); from += 32) {
        const __m256i both = QUILLORY_WIDE_CANDIDATES(from);
        if (DecidedInBlock(text, needle, from, static_cast<unsigned>(_mm256_movemask_epi8(both)), &found))
            return found;
    }
#undef QUILLORY_WIDE_CANDIDATES
    // The rest, less than a wide block, sixteen at a time.
    return FindBlockwise(text, needle, from);
}

const bool kWide = __builtin_cpu_supports("avx2");
#else
std::size_t FindBlockwiseWide(std::string_view text, std::string_view needle, std::size_t& from) {
    return FindBlockwise(text, needle, from);
}
const bool kWide = false;
#endif
#endif

// The needles of FindLowerCaseNeedlePlaces that stand at `at` (a place of their first
// character), added to their places.
void AddNeedlesAt(std::string_view text, const std::vector<std::string_view>& needles, std::size_t at,
                  std::vector<std::vector<std::size_t>>& places) {
    for (std::size_t k = 0; k < needles.size(); ++k)
        if (at + needles[k].size() <= text.size() && RestMatches(text, needles[k], at)) places[k].push_back(at);
}

#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
// 32 places at a time: the shared first character and each needle's third compared at
// once (a lower-case letter matching either case); the few places where they meet are
// looked at closely. Answers where its last whole block ended.
__attribute__((target("avx2"))) std::size_t AddNeedlePlacesWide(std::string_view text,
                                                                const std::vector<std::string_view>& needles,
                                                                std::vector<std::vector<std::size_t>>& places) {
    const char* s = text.data();
    const __m256i first = _mm256_set1_epi8(needles[0][0]);
    __m256i third[8], fold[8];
    for (std::size_t k = 0; k < needles.size(); ++k) {
        third[k] = _mm256_set1_epi8(needles[k][2]);
        fold[k] = _mm256_set1_epi8(FoldBit(needles[k][2]));
    }
    std::size_t from = 0;
    for (; from + 32 + 2 <= text.size(); from += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + from));
        const __m256i starts = _mm256_cmpeq_epi8(here, first);
        if (_mm256_testz_si256(starts, starts)) continue;
        const __m256i there = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + from + 2));
        __m256i any = _mm256_setzero_si256();
        for (std::size_t k = 0; k < needles.size(); ++k)
            any = _mm256_or_si256(any, _mm256_cmpeq_epi8(_mm256_or_si256(there, fold[k]), third[k]));
        for (unsigned bits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(starts, any))); bits != 0;
             bits &= bits - 1)
            AddNeedlesAt(text, needles, from + static_cast<std::size_t>(__builtin_ctz(bits)), places);
    }
    return from;
}
#endif

}  // namespace

std::vector<std::vector<std::size_t>> FindLowerCaseNeedlePlaces(std::string_view text,
                                                                 const std::vector<std::string_view>& needles) {
    std::vector<std::vector<std::size_t>> places(needles.size());
    if (needles.empty()) return places;
    std::size_t from = 0;
#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
    if (kWide && needles.size() <= 8) from = AddNeedlePlacesWide(text, needles, places);
#endif
    const char first = needles[0][0];
    while (from < text.size()) {
        const std::size_t at = text.find(first, from);
        if (at == std::string_view::npos) break;
        AddNeedlesAt(text, needles, at, places);
        from = at + 1;
    }
    return places;
}

std::size_t FindLowerCaseNeedle(std::string_view text, std::string_view needle, std::size_t from) {
#if defined(__SSE2__)
    if (needle.size() >= 2) {
        const std::size_t at = kWide ? FindBlockwiseWide(text, needle, from) : FindBlockwise(text, needle, from);
        if (at != std::string_view::npos || from + 16 + OtherCompared(needle) <= text.size()) return at;
    }
#endif
    const char first = needle[0];
    const char other = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 32) : first;
    while (from + needle.size() <= text.size()) {
        std::size_t at = text.find(first, from);
        if (other != first) at = std::min(at, text.find(other, from));
        if (at == std::string_view::npos || at + needle.size() > text.size()) return std::string_view::npos;
        if (RestMatches(text, needle, at)) return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

std::string ListNamedAnchors(const std::string& path) {
    if (!FileExists(path)) return {};
    const std::string text = ReadDocumentText(path);
    const std::string page = ExtractFileName(path);
    StringList result;
    std::unordered_set<std::string> seen;
    NextFinder open(text, "<a"), close(text, ">");
    QuotedAttribute attr(text, "name=\"");
    std::string name;
    int at = open.At(1);
    while (at > 0) {
        const int gt = close.At(at + 2);
        if (gt == 0) break;
        if (attr.Find(at + 2, gt, name) && name.find_first_of("=\r\n") == std::string::npos) {
            std::string entry = page + "#" + name;
            if (seen.insert(LowerCase(entry)).second) result.Add(std::move(entry));
        }
        at = open.At(gt + 1);
    }
    return result.Text();
}

}  // namespace quillory
