/*
 * Implements 1-based search on two internal routines: MatchAt compares the needle at one
 * zero-based offset, and ScanForward finds the first matching offset in a range. FindText,
 * ReplaceText and SplitPair go through ScanForward, while FindTextBackward steps back through
 * MatchAt one position at a time, and ExtractExtensionLower uses FindTextBackward. The public
 * calls convert between positions from 1 with 0 for none and zero-based offsets with npos. The
 * other functions trim, fold case and clean lines byte by byte.
 */
#include "text/TextUtils.h"

#include <cstring>

namespace quillory {

namespace {

// Does the needle match at zero-based offset i of text under mode (0 or 1)?
inline bool MatchAt(const std::string& needle, const std::string& text, std::size_t i, int mode) {
    // The caller must keep i plus the needle's size within the text; nothing is checked here.
    const std::size_t n = needle.size();
    // Mode 1 is an exact byte compare; any other mode folds both sides.
    if (mode == 1) return std::memcmp(text.data() + i, needle.data(), n) == 0;
    for (std::size_t k = 0; k < n; ++k)
        if (FoldAscii(static_cast<unsigned char>(text[i + k])) != FoldAscii(static_cast<unsigned char>(needle[k])))
            return false;
    return true;
}

// Zero-based offset of the first match in [from, last] or npos. The candidate scan
// jumps with memchr to the needle's first character (both cases in mode 0), so the
// work is linear in the text for ordinary needles.
std::size_t ScanForward(const std::string& needle, const std::string& text, std::size_t from,
                        std::size_t last, int mode) {
    // The needle must not be empty, and last is the highest start offset, so no match runs past
    // the end.
    const unsigned char first = static_cast<unsigned char>(needle[0]);
    const char* base = text.data();
    if (mode == 1) {
        std::size_t i = from;
        while (i <= last) {
            // memchr jumps to the next byte equal to the needle's first, searching only offsets
            // from i to last.
            const void* hit = std::memchr(base + i, first, last - i + 1);
            if (!hit) return std::string::npos;
            i = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
            if (MatchAt(needle, text, i, 1)) return i;
            ++i;
        }
        return std::string::npos;
    }
    const unsigned char lo = FoldAscii(first);
    // lo and up are the two cases of a letter; any other first byte gives lo equal to up.
    const unsigned char up = (lo >= 'a' && lo <= 'z') ? static_cast<unsigned char>(lo - 32) : lo;
    // A first byte with a single case can use the memchr jump as in exact mode.
    if (lo == up) {
        std::size_t i = from;
        while (i <= last) {
            const void* hit = std::memchr(base + i, lo, last - i + 1);
            if (!hit) return std::string::npos;
            i = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
            if (MatchAt(needle, text, i, 0)) return i;
            ++i;
        }
        return std::string::npos;
    }
    // A letter may stand in either case, so every offset is tested in turn.
    for (std::size_t i = from; i <= last; ++i) {
        const unsigned char c = static_cast<unsigned char>(base[i]);
        if ((c == lo || c == up) && MatchAt(needle, text, i, 0)) return i;
    }
    return std::string::npos;
}

// Codes 0 to 32: NUL, the other controls, tab, CR, LF and space.
inline bool IsTrimmed(unsigned char c) { return c <= 32; }

}  // namespace

int FindText(const std::string& needle, const std::string& text, int start, Match match) {
    const int mode = static_cast<int>(match);
    if (text.empty() || needle.empty()) return 0;
    if (mode != 0 && mode != 1) return 0;
    // last is the highest 1-based start: for text "abcabc" and needle "bc" it is 5.
    const long long last = static_cast<long long>(text.size()) - static_cast<long long>(needle.size()) + 1;
    // With that text, start 3 scans offsets 2 to 4 and finds "bc" at offset 4, answering 5; start
    // 10 is lowered to 5 and start 0 raised to 1.
    long long s = start;
    if (s > last) s = last;
    if (s < 1) s = 1;
    // A needle longer than the text makes last below 1, so raising s to 1 leaves it above last.
    if (s > last) return 0;  // needle longer than the text
    const std::size_t hit = ScanForward(needle, text, static_cast<std::size_t>(s - 1),
                                        static_cast<std::size_t>(last - 1), mode);
    return hit == std::string::npos ? 0 : static_cast<int>(hit + 1);
}

int FindTextBackward(const std::string& needle, const std::string& text, int start, Match match) {
    const int mode = static_cast<int>(match);
    if (text.empty() || needle.empty()) return 0;
    if (mode != 0 && mode != 1) return 0;
    const long long last = static_cast<long long>(text.size()) - static_cast<long long>(needle.size()) + 1;
    long long s = start;
    // For "abcabc", "bc" and start 6, s stays 6, is lowered to 5, and the match at 5 is found at
    // once. A needle longer than the text makes last 0 or below, so the loop does not run and 0
    // comes back.
    if (s < static_cast<long long>(needle.size())) s = static_cast<long long>(needle.size());
    if (s > last) s = last;
    // Each position is compared in full, without the memchr jump of ScanForward.
    for (long long p = s; p >= 1; --p)
        if (MatchAt(needle, text, static_cast<std::size_t>(p - 1), mode)) return static_cast<int>(p);
    return 0;
}

void ReplaceText(const std::string& needle, const std::string& replacement, std::string& text,
                 Match match, Replace which) {
    const int mode = static_cast<int>(match);
    const bool replaceAll = which == Replace::All;
    if (text.empty() || needle.empty() || (mode != 0 && mode != 1)) return;
    if (needle.size() > text.size()) return;
    // Zero-based highest start offset; the size test above keeps it from wrapping.
    const std::size_t last = text.size() - needle.size();
    std::size_t hit = ScanForward(needle, text, 0, last, mode);
    // Without any match the text is left untouched, not rebuilt.
    if (hit == std::string::npos) return;
    std::string out;
    // Capacity guess: an eighth more room when each replacement is longer than the needle.
    out.reserve(text.size() + (replacement.size() > needle.size() ? text.size() / 8 : 0));
    std::size_t p = 0;
    while (hit != std::string::npos) {
        out.append(text, p, hit - p);
        out += replacement;
        // The search resumes after the replaced occurrence in the original text, so matches never
        // overlap: "aaaa" with "aa" made "b", all of them, gives "bb".
        p = hit + needle.size();
        // Once p passes last no further occurrence fits.
        if (!replaceAll || p > last) break;
        hit = ScanForward(needle, text, p, last, mode);
    }
    out.append(text, p, std::string::npos);
    text.swap(out);
}

void SplitPair(const std::string& text, const std::string& separator, std::string& left,
               std::string& right) {
    if (text.empty()) return;
    // An empty separator makes FindText answer 0, so left and right keep their values.
    const int p = FindText(separator, text, 1, Match::IgnoringCase);
    if (p == 0) return;
    const std::size_t at = static_cast<std::size_t>(p - 1);
    // Both halves are cut before either output is assigned, so text may be the same string as left
    // or right; "Key=Value" split at "=" gives "Key" and "Value".
    std::string l = text.substr(0, at);
    std::string r = text.substr(at + separator.size());
    left = std::move(l);
    right = std::move(r);
}

std::string ExtractExtensionLower(const std::string& fileName) {
    if (Trim(fileName).empty()) return {};
    // Searching back from the end finds the last dot: "a.b.TXT" gives ".txt", "README" gives
    // "readme", "name." gives ".".
    const int p = FindTextBackward(".", fileName, static_cast<int>(fileName.size()), Match::IgnoringCase);
    return LowerCase(p == 0 ? fileName : fileName.substr(static_cast<std::size_t>(p - 1)));
}

std::size_t FindFragmentMark(const std::string& link) {
    for (std::size_t at = link.find('#'); at != std::string::npos; at = link.find('#', at + 1))
        if (at == 0 || link[at - 1] != '&') return at;
    return std::string::npos;
}

void RemoveBlankLines(std::string& text) {
    if (text.empty()) return;
    // A NUL is dropped; the text after it stays.
    if (text.find('\0') != std::string::npos) std::erase(text, '\0');
    // n is taken after the NULs are gone.
    const std::size_t n = text.size();
    std::string out;
    // Two spare bytes for the CR LF added to a last line that had no break.
    out.reserve(n + 2);
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i;
        while (j < n && text[j] != '\r' && text[j] != '\n') ++j;
        // A line is blank when each of its bytes is 32 or below; an empty line is blank too.
        bool blank = true;
        for (std::size_t k = i; k < j; ++k)
            if (!IsTrimmed(static_cast<unsigned char>(text[k]))) {
                blank = false;
                break;
            }
        if (!blank) {
            out.append(text, i, j - i);
            out += "\r\n";
        }
        // CR LF counts as one break; a lone CR or LF counts as one each.
        if (j < n && text[j] == '\r' && j + 1 < n && text[j + 1] == '\n') ++j;
        i = j + 1;
    }
    // Example: "a\n \r\nb" becomes "a\r\nb\r\n"; text made only of blank lines becomes empty.
    text.swap(out);
}

void CollapseSpaces(std::string& text) {
    // Trimming first leaves no blank at either end.
    text = Trim(text);
    if (text.empty()) return;
    std::string out;
    out.reserve(text.size());
    out += text[0];
    for (std::size_t i = 1; i < text.size(); ++i) {
        // The test looks at the input's previous byte: "a   b" becomes "a b", while tabs and other
        // controls are not merged.
        if (text[i] == ' ' && text[i - 1] == ' ') continue;
        out += text[i];
    }
    text.swap(out);
}

std::string ReplaceControlCharacters(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // In 8-bit text 0x7F-0x9F are DEL and U+0080-U+009F; each such byte grows the output by
        // seven bytes, and bytes from 0xA0 up stay.
        if ((u < 0x20 && c != '\t' && c != '\r' && c != '\n') || (u >= 0x7F && u <= 0x9F))
            out += "&#65533;";
        else
            out += c;
    }
    return out;
}

std::string Trim(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsTrimmed(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && IsTrimmed(static_cast<unsigned char>(text[e - 1]))) --e;
    // A text made only of such codes becomes empty.
    return text.substr(b, e - b);
}

std::string LowerCase(const std::string& text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::string UpperCase(const std::string& text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

}  // namespace quillory
