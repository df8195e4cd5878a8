#include "Lzx.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/LargeMemory.h"

namespace quillory::kestrune::lit {

namespace {

void PutLe32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutLe64(Bytes& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// LZX packs bits most significant first into 16-bit words stored little-endian.
class BitWriter {
public:
    explicit BitWriter(Bytes& out) : out_(out) {}

    // Writes the low `count` bits of `value` (count <= 32), most significant first.
    void Put(std::uint32_t value, int count) {
        // Fewer than 16 bits wait in acc_, so 48 fit after these.
        acc_ = (acc_ << count) | (value & ((std::uint64_t{1} << count) - 1));
        used_ += count;
        while (used_ >= 16) {
            used_ -= 16;
            const auto word = static_cast<std::uint32_t>(acc_ >> used_);
            const char bytes[2] = {static_cast<char>(word & 0xFF), static_cast<char>((word >> 8) & 0xFF)};
            out_.append(bytes, 2);
        }
    }

    // Zero bits up to the next 16-bit word.
    void Align() {
        if (used_) Put(0, 16 - used_);
    }

    bool Aligned() const { return used_ == 0; }

private:
    Bytes& out_;
    std::uint64_t acc_ = 0;  // the bits not yet written are its low `used_` bits
    int used_ = 0;
};

constexpr int kBlockVerbatim = 1;
constexpr int kBlockUncompressed = 3;

// One uncompressed block per frame: a decoder reads the header, skips 1-16 bits to the next
// word, loads R0-R2 and copies the bytes (plus a pad byte after an odd length).
void EncodeStored(std::string_view input, LzxOutput& result) {
    Bytes& out = result.data;
    out.reserve(input.size() + (input.size() / kLzxFrameSize + 1) * 18);
    for (std::size_t start = 0; start < input.size(); start += kLzxFrameSize) {
        const std::size_t length = std::min(kLzxFrameSize, input.size() - start);
        result.frameOffsets.push_back(out.size());
        BitWriter bits(out);
        if (start % kLzxResetInterval == 0) bits.Put(0, 1);  // no x86 call translation
        bits.Put(kBlockUncompressed, 3);
        bits.Put(static_cast<std::uint32_t>(length), 24);
        if (bits.Aligned()) bits.Put(0, 16);
        bits.Align();
        for (int r = 0; r < 3; ++r) PutLe32(out, 1);
        out.append(input.substr(start, length));
        if (length & 1) out += '\0';
    }
}

// ---------------------------------------------------------------------------------------
// The compressing encoder.

constexpr int kPositionSlots = 34;  // for the 2^17 window
constexpr int kMainSymbols = 256 + 8 * kPositionSlots;
constexpr int kLengthSymbols = 249;
constexpr int kPretreeSymbols = 20;
constexpr int kMaxCodeLength = 16;
constexpr int kMaxPretreeCodeLength = 15;
constexpr std::uint32_t kMinMatch = 2;
constexpr std::uint32_t kMaxMatch = 257;
constexpr std::uint32_t kMaxDistance = (1u << 17) - 3;
constexpr std::uint16_t kNoLengthSymbol = 0xFFFF;

constexpr int ExtraBits(int slot) { return slot < 4 ? 0 : std::min(slot / 2 - 1, 17); }

struct SlotBases {
    std::uint32_t base[kPositionSlots];
    constexpr SlotBases() : base{} {
        std::uint32_t acc = 0;
        for (int s = 0; s < kPositionSlots; ++s) {
            base[s] = acc;
            acc += 1u << ExtraBits(s);
        }
    }
};
constexpr SlotBases kSlotBases;

int FloorLog2(std::uint32_t v) { return 31 - __builtin_clz(v); }

// The position slot of a formatted offset f = distance + 2 (f >= 3).
int SlotOf(std::uint32_t f) {
    const int log = FloorLog2(f);
    return 2 * log + static_cast<int>((f >> (log - 1)) & 1);
}

// One coded item: a literal (length 1, main symbol = the byte) or a match.
struct Token {
    std::uint32_t length;     // bytes of output it stands for
    std::uint32_t extra;      // verbatim offset bits
    std::uint16_t mainSymbol;
    std::uint16_t lengthSymbol;  // kNoLengthSymbol when none
    std::uint8_t extraBits;
};

// Bit costs that steer the choice between literals and matches: the code lengths of an
// earlier parse of similar text, or a plain guess before there is one.
struct CostModel {
    std::uint8_t literal[256];
    std::uint8_t main[kMainSymbols];  // the match symbols, 256 and up
    std::uint8_t length[kLengthSymbols];

    CostModel() {
        std::fill(std::begin(literal), std::end(literal), 6);
        std::fill(std::begin(main), std::end(main), 0);  // 0..255 are priced by `literal`
        for (int s = 256; s < kMainSymbols; ++s) main[s] = (s - 256) / 8 < 3 ? 5 : 10;
        std::fill(std::begin(length), std::end(length), 4);
    }

    // Symbols the code left out are possible but rare: price them as long codes.
    void Learn(const std::uint8_t* mainLengths, const std::uint8_t* lengthLengths) {
        constexpr std::uint8_t kUnseen = 13;
        for (int s = 0; s < 256; ++s) literal[s] = mainLengths[s] ? mainLengths[s] : kUnseen;
        for (int s = 256; s < kMainSymbols; ++s) main[s] = mainLengths[s] ? mainLengths[s] : kUnseen;
        for (int s = 0; s < kLengthSymbols; ++s) length[s] = lengthLengths[s] ? lengthLengths[s] : kUnseen;
    }

    int MatchCost(std::uint32_t len, int slot) const {
        const std::uint32_t header = std::min<std::uint32_t>(len - 2, 7);
        int cost = main[256 + 8 * slot + header] + ExtraBits(slot);
        if (header == 7) cost += length[len - 9];
        return cost;
    }
};

// Parsing of one reset run into literals and matches: the repeated offsets first, then the
// last place of the same 3 bytes, then a bounded walk along the chain of places with the
// same 4 bytes; one step of lazy matching. Matches never reach before the run and never run
// past the frame they start in; the bounded walk keeps the time linear in the input.
class MatchFinder {
public:
    static constexpr int kHashBits = 16;
    static constexpr int kHash3Bits = 14;
    static constexpr int kMaxChain = 64;
    static constexpr std::uint32_t kNiceLength = 96;
    static constexpr std::uint32_t kMaxLazyLength = 32;
    static constexpr std::uint32_t kGoodLength = 8;

    MatchFinder()
        : groupStart_((std::size_t{1} << kHashBits) + 1),
          groupFill_(std::size_t{1} << kHashBits),
          head3_(std::size_t{1} << kHash3Bits),
          byHash_(kLzxResetInterval),
          place_(kLzxResetInterval) {}

    void Parse(const std::uint8_t* run, std::uint32_t size, const CostModel& costs, std::vector<Token>& tokens) {
        data_ = run;
        size_ = size;
        costs_ = &costs;
        // literalBits_[i]: the bits of coding bytes 0..i-1 as literals.
        literalBits_.resize(size + 1);
        literalBits_[0] = 0;
        for (std::uint32_t i = 0; i < size; ++i) literalBits_[i + 1] = literalBits_[i] + costs.literal[run[i]];
        GroupByHash();
        std::fill(head3_.begin(), head3_.end(), -1);
        inserted_ = 0;
        tokens.clear();
        std::uint32_t repeats[3] = {1, 1, 1};

        std::uint32_t pos = 0;
        Match pending;  // the search result for pos, when the step before already made it
        bool havePending = false;
        while (pos < size) {
            Match best = havePending ? pending : Find(pos, repeats, kMaxChain);
            havePending = false;
            if (best.score > 0 && best.length < kMaxLazyLength && pos + 1 < size) {
                // One step of lazy matching: a better match one byte on wins over this one.
                // With a good match in hand, the look ahead searches less.
                pending = Find(pos + 1, repeats, best.length >= kGoodLength ? kMaxChain / 4 : kMaxChain);
                if (pending.score > best.score) {
                    best.score = 0;
                    havePending = true;
                }
            }
            if (best.score <= 0) {
                tokens.push_back(Token{1, 0, data_[pos], kNoLengthSymbol, 0});
                ++pos;
                continue;
            }
            tokens.push_back(MakeMatch(best, repeats));
            pos += best.length;
        }
    }

private:
    struct Match {
        std::uint32_t length = 0;
        std::uint32_t distance = 0;
        int repeat = -1;  // 0..2 when the distance is R0..R2
        int score = 0;
    };

    // The bits a match saves against literals.
    int Score(std::uint32_t pos, std::uint32_t len, int slot) const {
        const auto literals = static_cast<int>(literalBits_[pos + len] - literalBits_[pos]);
        return literals - costs_->MatchCost(len, slot);
    }

    std::uint32_t Load32(std::uint32_t pos) const {
        std::uint32_t v;
        std::memcpy(&v, data_ + pos, 4);
        return v;
    }

    // A chain holds the places whose 4 bytes ahead hash alike; 3-byte matches, worth taking only
    // when near, come from a table of the last position of each 3-byte prefix.
    std::uint32_t Hash4(std::uint32_t pos) const { return (Load32(pos) * 2654435761u) >> (32 - kHashBits); }
    std::uint32_t Hash3(std::uint32_t pos) const {
        return ((Load32(pos) & 0xFFFFFF) * 2654435761u) >> (32 - kHash3Bits);
    }

    // The places with the same 4 bytes ahead, by their hash: each hash's places side by
    // side in increasing order, and each place's index there. The chain of a place is then
    // the places before it in its group, read backwards from memory that lies together.
    void GroupByHash() {
        std::fill(groupStart_.begin(), groupStart_.end(), 0);
        const std::uint32_t places = size_ >= 4 ? size_ - 3 : 0;
        for (std::uint32_t p = 0; p < places; ++p) ++groupStart_[Hash4(p) + 1];
        for (std::size_t h = 1; h < groupStart_.size(); ++h) groupStart_[h] += groupStart_[h - 1];
        std::copy(groupStart_.begin(), groupStart_.end() - 1, groupFill_.begin());
        for (std::uint32_t p = 0; p < places; ++p) {
            const std::uint32_t at = groupFill_[Hash4(p)]++;
            byHash_[at] = p;
            place_[p] = at;
        }
    }

    void InsertUpTo(std::uint32_t pos) {
        const std::uint32_t last = size_ >= 4 ? std::min(pos, size_ - 3) : 0;
        for (; inserted_ < last; ++inserted_) head3_[Hash3(inserted_)] = static_cast<std::int32_t>(inserted_);
    }

    // The length of the match of a and b, up to limit, whose first `known` bytes match.
    std::uint32_t CommonLength(std::uint32_t a, std::uint32_t b, std::uint32_t limit, std::uint32_t known = 0) const {
        std::uint32_t n = known;
        while (n + 8 <= limit) {
            std::uint64_t x, y;
            std::memcpy(&x, data_ + a + n, 8);
            std::memcpy(&y, data_ + b + n, 8);
            if (x != y) return n + static_cast<std::uint32_t>(__builtin_ctzll(x ^ y) / 8);
            n += 8;
        }
        while (n < limit && data_[a + n] == data_[b + n]) ++n;
        return n;
    }

    Match Find(std::uint32_t pos, const std::uint32_t repeats[3], int maxChain) {
        Match best;
        const std::uint32_t frameEnd = std::min<std::uint32_t>(size_, (pos / kLzxFrameSize + 1) * kLzxFrameSize);
        const std::uint32_t limit = std::min(kMaxMatch, frameEnd - pos);
        if (limit < kMinMatch) return best;

        for (int k = 0; k < 3; ++k) {
            const std::uint32_t d = repeats[k];
            if (d > pos || (k > 0 && (d == repeats[0] || (k == 2 && d == repeats[1])))) continue;
            const std::uint32_t len = CommonLength(pos, pos - d, limit);
            if (len < kMinMatch) continue;
            const int score = Score(pos, len, k);
            if (score > best.score) best = Match{len, d, k, score};
        }
        if (best.length >= std::min(kNiceLength, limit)) return best;

        if (limit < 3 || pos + 4 > size_) return best;
        InsertUpTo(pos);
        std::uint32_t longest = best.length;
        const std::int32_t near = head3_[Hash3(pos)];
        if (near >= 0 && longest < 3) {
            const std::uint32_t c = static_cast<std::uint32_t>(near);
            const std::uint32_t d = pos - c;
            if (d <= kMaxDistance && (Load32(c) & 0xFFFFFF) == (Load32(pos) & 0xFFFFFF)) {
                const std::uint32_t len = CommonLength(pos, c, limit);
                const int score = Score(pos, len, SlotOf(d + 2));
                if (score > best.score) best = Match{len, d, -1, score};
                longest = std::max(longest, len);
            }
        }
        if (limit < 4 || longest >= limit) return best;
        // The places before pos with the same hash, the nearest first, at most maxChain.
        const std::uint8_t* const data = data_;
        const std::uint32_t head = Load32(pos);
        const std::uint32_t* const group = byHash_.data() + groupStart_[Hash4(pos)];
        const std::uint32_t* candidate = byHash_.data() + place_[pos];
        const std::uint32_t* const stop =
            candidate - group > maxChain ? candidate - maxChain : group;
        // Only a longer match can score higher than a closer one found before: the byte
        // after the longest so far must match first.
        std::uint8_t next = data[pos + longest];
        while (candidate != stop) {
            const std::uint32_t c = *--candidate;
            const std::uint32_t d = pos - c;
            if (d > kMaxDistance) break;
            if (data[c + longest] != next || Load32(c) != head) continue;
            const std::uint32_t len = CommonLength(pos, c, limit, 4);
            if (len > longest) {
                longest = len;
                const int score = Score(pos, len, SlotOf(d + 2));
                if (score > best.score) best = Match{len, d, -1, score};
                if (len >= kNiceLength || len == limit) break;
                next = data[pos + longest];
            }
        }
        return best;
    }

    static Token MakeMatch(const Match& m, std::uint32_t repeats[3]) {
        Token t{m.length, 0, 0, kNoLengthSymbol, 0};
        int slot;
        if (m.repeat >= 0) {
            slot = m.repeat;
            std::swap(repeats[0], repeats[m.repeat]);
        } else {
            const std::uint32_t f = m.distance + 2;
            slot = SlotOf(f);
            t.extraBits = static_cast<std::uint8_t>(ExtraBits(slot));
            t.extra = f - kSlotBases.base[slot];
            repeats[2] = repeats[1];
            repeats[1] = repeats[0];
            repeats[0] = m.distance;
        }
        const std::uint32_t header = std::min<std::uint32_t>(m.length - 2, 7);
        t.mainSymbol = static_cast<std::uint16_t>(256 + 8 * slot + header);
        if (header == 7) t.lengthSymbol = static_cast<std::uint16_t>(m.length - 9);
        return t;
    }

    const std::uint8_t* data_ = nullptr;
    std::uint32_t size_ = 0;
    const CostModel* costs_ = nullptr;
    std::vector<std::uint32_t> literalBits_;
    std::uint32_t inserted_ = 0;
    std::vector<std::uint32_t> groupStart_;  // per hash, where its places begin in byHash_
    std::vector<std::uint32_t> groupFill_;
    std::vector<std::int32_t> head3_;
    std::vector<std::uint32_t> byHash_;  // the places, grouped by hash
    std::vector<std::uint32_t> place_;   // each place's index in byHash_
};

// Code lengths of a Huffman code over `freq`, at most maxLength bits, using the in-place
// minimum-redundancy construction and then moving overlong codes down while keeping the code
// complete. A tree with a single used symbol gets a second code of length 1, since the
// decoder only accepts complete codes; an unused tree stays all zero.
void BuildCodeLengths(const std::uint32_t* freq, int count, int maxLength, std::uint8_t* lengths) {
    struct Entry {
        std::uint32_t key;
        int symbol;
    };
    std::vector<Entry> a;
    a.reserve(count);
    for (int s = 0; s < count; ++s) {
        lengths[s] = 0;
        if (freq[s]) a.push_back({freq[s], s});
    }
    const int n = static_cast<int>(a.size());
    if (n == 0) return;
    if (n == 1) {
        lengths[a[0].symbol] = 1;
        lengths[a[0].symbol == 0 ? 1 : 0] = 1;
        return;
    }
    std::stable_sort(a.begin(), a.end(), [](const Entry& x, const Entry& y) { return x.key < y.key; });
    const std::vector<Entry> sorted = a;

    // Moffat and Katajainen: afterwards a[i].key is the code length of the i-th rarest symbol.
    a[0].key += a[1].key;
    int root = 0, leaf = 2;
    for (int next = 1; next < n - 1; ++next) {
        if (leaf >= n || a[root].key < a[leaf].key) {
            a[next].key = a[root].key;
            a[root++].key = static_cast<std::uint32_t>(next);
        } else {
            a[next].key = a[leaf++].key;
        }
        if (leaf >= n || (root < next && a[root].key < a[leaf].key)) {
            a[next].key += a[root].key;
            a[root++].key = static_cast<std::uint32_t>(next);
        } else {
            a[next].key += a[leaf++].key;
        }
    }
    a[n - 2].key = 0;
    for (int next = n - 3; next >= 0; --next) a[next].key = a[a[next].key].key + 1;
    int available = 1, used = 0, depth = 0;
    root = n - 2;
    int next = n - 1;
    while (available > 0) {
        while (root >= 0 && static_cast<int>(a[root].key) == depth) {
            ++used;
            --root;
        }
        while (available > used) {
            a[next--].key = static_cast<std::uint32_t>(depth);
            --available;
        }
        available = 2 * used;
        ++depth;
        used = 0;
    }

    // Count codes per length, fold the overlong ones into maxLength and restore Kraft's sum.
    std::uint32_t perLength[33] = {};
    for (int i = 0; i < n; ++i) ++perLength[std::min<std::uint32_t>(a[i].key, 32)];
    for (int len = maxLength + 1; len <= 32; ++len) {
        perLength[maxLength] += perLength[len];
        perLength[len] = 0;
    }
    std::uint64_t total = 0;
    for (int len = maxLength; len > 0; --len) total += std::uint64_t{perLength[len]} << (maxLength - len);
    while (total != (std::uint64_t{1} << maxLength)) {
        --perLength[maxLength];
        for (int len = maxLength - 1; len > 0; --len) {
            if (perLength[len]) {
                --perLength[len];
                perLength[len + 1] += 2;
                break;
            }
        }
        --total;
    }
    // The most frequent symbols take the shortest codes.
    int j = n;
    for (int len = 1; len <= maxLength; ++len) {
        for (std::uint32_t k = perLength[len]; k > 0; --k) lengths[sorted[--j].symbol] = static_cast<std::uint8_t>(len);
    }
}

// Canonical codes: values assigned in increasing (length, symbol) order.
void AssignCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes) {
    std::uint32_t perLength[kMaxCodeLength + 2] = {};
    for (int s = 0; s < count; ++s) ++perLength[lengths[s]];
    perLength[0] = 0;
    std::uint32_t next[kMaxCodeLength + 2] = {};
    std::uint32_t code = 0;
    for (int len = 1; len <= kMaxCodeLength; ++len) {
        code = (code + perLength[len - 1]) << 1;
        next[len] = code;
    }
    for (int s = 0; s < count; ++s) {
        if (lengths[s]) codes[s] = static_cast<std::uint16_t>(next[lengths[s]]++);
    }
}

// Sends one tree's lengths as deltas against the same tree's lengths in the previous block
// of the run, through a pretree of its own.
void WriteTree(BitWriter& bits, const std::uint8_t* lengths, const std::uint8_t* previous, int count) {
    struct Item {
        std::uint8_t symbol;
        std::uint8_t extraBits;
        std::uint8_t extra;
    };
    std::vector<Item> items;
    items.reserve(count);
    auto delta = [&](int i) { return static_cast<std::uint8_t>((previous[i] - lengths[i] + 17) % 17); };
    for (int i = 0; i < count;) {
        int run = 1;
        while (i + run < count && lengths[i + run] == lengths[i]) ++run;
        if (lengths[i] == 0 && run >= 20) {
            const int take = std::min(run, 51);
            items.push_back({18, 5, static_cast<std::uint8_t>(take - 20)});
            i += take;
        } else if (lengths[i] == 0 && run >= 4) {
            const int take = std::min(run, 19);
            items.push_back({17, 4, static_cast<std::uint8_t>(take - 4)});
            i += take;
        } else if (lengths[i] != 0 && run >= 4 &&
                   !std::equal(lengths + i, lengths + i + std::min(run, 5), previous + i)) {
            // Four or five equal lengths that are not simply unchanged from the last block.
            const int take = std::min(run, 5);
            items.push_back({19, 1, static_cast<std::uint8_t>(take - 4)});
            items.push_back({delta(i), 0, 0});
            i += take;
        } else {
            items.push_back({delta(i), 0, 0});
            ++i;
        }
    }

    std::uint32_t freq[kPretreeSymbols] = {};
    for (const Item& item : items) ++freq[item.symbol];
    std::uint8_t pretree[kPretreeSymbols];
    std::uint16_t codes[kPretreeSymbols] = {};
    BuildCodeLengths(freq, kPretreeSymbols, kMaxPretreeCodeLength, pretree);
    AssignCodes(pretree, kPretreeSymbols, codes);
    for (int s = 0; s < kPretreeSymbols; ++s) bits.Put(pretree[s], 4);
    for (const Item& item : items) {
        bits.Put(codes[item.symbol], pretree[item.symbol]);
        if (item.extraBits) bits.Put(item.extra, item.extraBits);
    }
}

// Codes one reset run's tokens as verbatim blocks of `blockSpan` output bytes each, starting
// with the run's E8 header bit; frame starts after the run's first are added to
// frameStarts (offsets into out). With countOnly the symbols are only counted, not written:
// the answer is then the run's size in bits, less the padding at frame ends.
std::uint64_t EncodeRun(const std::vector<Token>& tokens, std::uint32_t runSize, std::uint32_t blockSpan, Bytes& out,
                        std::vector<std::uint64_t>& frameStarts, bool countOnly) {
    BitWriter bits(out);
    bits.Put(0, 1);  // no x86 call translation
    std::uint8_t previousMain[kMainSymbols] = {};
    std::uint8_t previousLength[kLengthSymbols] = {};
    std::uint8_t mainLengths[kMainSymbols];
    std::uint8_t lengthLengths[kLengthSymbols];
    std::uint16_t mainCodes[kMainSymbols] = {};
    std::uint16_t lengthCodes[kLengthSymbols] = {};

    std::uint64_t symbolBits = 0;
    std::size_t t = 0;
    std::uint32_t pos = 0;
    while (pos < runSize) {
        const std::uint32_t blockEnd = std::min(runSize, pos + blockSpan);
        std::uint32_t mainFreq[kMainSymbols] = {};
        std::uint32_t lengthFreq[kLengthSymbols] = {};
        std::size_t end = t;
        for (std::uint32_t p = pos; p < blockEnd; p += tokens[end++].length) {
            ++mainFreq[tokens[end].mainSymbol];
            if (tokens[end].lengthSymbol != kNoLengthSymbol) ++lengthFreq[tokens[end].lengthSymbol];
        }
        BuildCodeLengths(mainFreq, kMainSymbols, kMaxCodeLength, mainLengths);
        BuildCodeLengths(lengthFreq, kLengthSymbols, kMaxCodeLength, lengthLengths);
        AssignCodes(mainLengths, kMainSymbols, mainCodes);
        AssignCodes(lengthLengths, kLengthSymbols, lengthCodes);

        bits.Put(kBlockVerbatim, 3);
        bits.Put(blockEnd - pos, 24);
        WriteTree(bits, mainLengths, previousMain, 256);
        WriteTree(bits, mainLengths + 256, previousMain + 256, kMainSymbols - 256);
        WriteTree(bits, lengthLengths, previousLength, kLengthSymbols);
        std::copy(mainLengths, mainLengths + kMainSymbols, previousMain);
        std::copy(lengthLengths, lengthLengths + kLengthSymbols, previousLength);

        if (countOnly) {
            for (int sym = 0; sym < kMainSymbols; ++sym) symbolBits += std::uint64_t{mainFreq[sym]} * mainLengths[sym];
            for (int sym = 0; sym < kLengthSymbols; ++sym) symbolBits += std::uint64_t{lengthFreq[sym]} * lengthLengths[sym];
            for (; t < end; ++t) symbolBits += tokens[t].extraBits;
            pos = blockEnd;
            continue;
        }
        for (; t < end; ++t) {
            const Token& token = tokens[t];
            bits.Put(mainCodes[token.mainSymbol], mainLengths[token.mainSymbol]);
            if (token.lengthSymbol != kNoLengthSymbol) {
                bits.Put(lengthCodes[token.lengthSymbol], lengthLengths[token.lengthSymbol]);
            }
            if (token.extraBits) bits.Put(token.extra, token.extraBits);
            pos += token.length;
            // The decoder realigns to a word after every frame.
            if (pos % kLzxFrameSize == 0 && pos < runSize) {
                bits.Align();
                frameStarts.push_back(out.size());
            }
        }
    }
    bits.Align();
    return out.size() * 8 + symbolBits;
}

// Prices the symbols by the code a block of these tokens would get.
void LearnCosts(const std::vector<Token>& tokens, CostModel& costs) {
    std::uint32_t mainFreq[kMainSymbols] = {};
    std::uint32_t lengthFreq[kLengthSymbols] = {};
    for (const Token& token : tokens) {
        ++mainFreq[token.mainSymbol];
        if (token.lengthSymbol != kNoLengthSymbol) ++lengthFreq[token.lengthSymbol];
    }
    std::uint8_t mainLengths[kMainSymbols];
    std::uint8_t lengthLengths[kLengthSymbols];
    BuildCodeLengths(mainFreq, kMainSymbols, kMaxCodeLength, mainLengths);
    BuildCodeLengths(lengthFreq, kLengthSymbols, kMaxCodeLength, lengthLengths);
    costs.Learn(mainLengths, lengthLengths);
}

void EncodeCompressed(std::string_view input, LzxOutput& result) {
    Bytes& out = result.data;
    out.reserve(input.size() / 3 + 64);
    AdviseHugePages(out.data(), out.capacity());
    MatchFinder finder;
    std::vector<Token> tokens;
    tokens.reserve(kLzxResetInterval);
    Bytes scratch;
    std::vector<std::uint64_t> scratchFrames;
    const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
    CostModel costs;

    for (std::size_t start = 0; start < input.size(); start += kLzxResetInterval) {
        const auto runSize = static_cast<std::uint32_t>(std::min(kLzxResetInterval, input.size() - start));
        // The first run is parsed twice, the second time with the prices its first parse
        // showed; later runs start from the prices of the run before.
        finder.Parse(data + start, runSize, costs, tokens);
        if (start == 0) {
            LearnCosts(tokens, costs);
            finder.Parse(data + start, runSize, costs, tokens);
        }

        // One block for the run, one per two frames or one per frame: the smallest wins.
        std::uint32_t bestSpan = 0;
        std::uint64_t bestBits = 0;
        for (std::uint32_t span : {0x20000u, 0x10000u, 0x8000u}) {
            if (span > runSize && span != 0x20000u) continue;
            scratch.clear();
            scratchFrames.clear();
            const std::uint64_t bits = EncodeRun(tokens, runSize, span, scratch, scratchFrames, true);
            if (bestSpan == 0 || bits < bestBits) {
                bestSpan = span;
                bestBits = bits;
            }
        }
        result.frameOffsets.push_back(out.size());
        EncodeRun(tokens, runSize, bestSpan, out, result.frameOffsets, false);
        LearnCosts(tokens, costs);
    }
}

}  // namespace

std::vector<std::uint8_t> LzxCodeLengths(const std::vector<std::uint32_t>& frequencies, int maxLength) {
    if (frequencies.size() < 2 || maxLength < 1 || maxLength > 32 || (std::size_t{1} << maxLength) < frequencies.size()) {
        throw std::invalid_argument("LZX code lengths: the alphabet does not fit the length limit");
    }
    std::uint64_t total = 0;
    for (std::uint32_t f : frequencies) total += f;
    if (total > 0xFFFFFFFFu) throw std::invalid_argument("LZX code lengths: the counts add up past 32 bits");
    std::vector<std::uint8_t> lengths(frequencies.size());
    BuildCodeLengths(frequencies.data(), static_cast<int>(frequencies.size()), maxLength, lengths.data());
    return lengths;
}

LzxOutput LzxEncode(std::string_view input, LzxMode mode) {
    LzxOutput result;
    switch (mode) {
    case LzxMode::Stored: EncodeStored(input, result); break;
    case LzxMode::Compressed: EncodeCompressed(input, result); break;
    }
    return result;
}

Bytes LzxResetTable(const LzxOutput& out, std::uint64_t uncompressedLength) {
    Bytes table;
    if (uncompressedLength == 0) return table;
    const std::uint64_t entries = (uncompressedLength + kLzxFrameSize - 1) / kLzxFrameSize;
    if (out.frameOffsets.size() != entries) {
        throw std::invalid_argument("LZX reset table: the frame offsets do not match the uncompressed length");
    }
    PutLe32(table, 3);
    PutLe32(table, static_cast<std::uint32_t>(entries));
    PutLe32(table, 8);
    PutLe32(table, 0x28);
    PutLe64(table, uncompressedLength);
    PutLe64(table, out.data.size());
    PutLe64(table, kLzxFrameSize);
    for (std::uint64_t offset : out.frameOffsets) PutLe64(table, offset);
    return table;
}

Bytes LzxControlData() {
    Bytes control;
    PutLe32(control, 7);
    control += "LZXC";
    for (std::uint32_t v : {3u, 4u, 4u, 2u, 0u, 0u}) PutLe32(control, v);
    return control;
}

LzxSection MakeLzxSection(std::string text, LzxMode mode) {
    // calibre's reader decodes a last reset run only when it is shorter than a whole
    // one: a section of exactly n runs would lose its last run there. One byte after the
    // last page (outside every page's stream) keeps it whole.
    if (!text.empty() && text.size() % kLzxResetInterval == 0) text += '\0';
    const std::uint64_t length = text.size();
    LzxOutput lzx = LzxEncode(text, mode);
    std::string().swap(text);
    LzxSection section;
    section.resetTable = LzxResetTable(lzx, length);
    PutLe64(section.spanInfo, length);
    section.content = std::move(lzx.data);
    return section;
}

}  // namespace quillory::kestrune::lit
