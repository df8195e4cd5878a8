/*
 * Decodes a LIT compressed section. LzxDecodeSection splits the output into reset runs using the
 * reset table's frame offsets and gives each run to a fresh RunDecoder through LzxDecodeRun.
 * RunDecoder first reads the run's optional call-translation header. It then works frame by frame:
 * it starts blocks as they run out, and either copies stored bytes or decodes Huffman symbols into
 * one preallocated buffer, realigning the bit stream to 16 bits after each frame. BitReader
 * supplies the bits and raw bytes. HuffmanTable turns code lengths, sent as deltas through a
 * pretree by ReadLengths, into decoders. At the end the run's bytes are appended with the x86 call
 * translation undone frame by frame.
 */
#include "LzxDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/LargeMemory.h"

namespace quillory::kestrune::lit {

namespace {

// Values of the 3-bit block type in each block header; StartBlock rejects any other value.
constexpr int kBlockVerbatim = 1;
constexpr int kBlockAligned = 2;
constexpr int kBlockUncompressed = 3;
constexpr int kMaxCodeLength = 16;
constexpr int kMinMatch = 2;
constexpr int kMaxMatch = 257;
// A main symbol's low 3 bits give a length of 0 to 7, and 7 means "add a length-tree symbol". So
// the longest match is 7 + 248 + kMinMatch = 257, which is kMaxMatch.
constexpr int kLengthSymbols = 249;
constexpr int kPretreeSymbols = 20;
constexpr int kAlignedSymbols = 8;
constexpr int kMaxSlots = 50;
// Sized for the largest window, 50 slots: 256 + 400 = 656 main symbols.
constexpr int kMaxMainSymbols = 256 + 8 * kMaxSlots;

// Every decode failure goes through this one throw, so callers only ever see LitReadError.
[[noreturn]] void Damaged(const std::string& what) {
    throw LitReadError("The compressed text of the book is damaged: " + what + ".");
}

// Bits most significant first from 16-bit little-endian words. Reading past the end
// yields zero bits; Overrun() tells when more was consumed than the input holds.
class BitReader {
public:
    explicit BitReader(std::string_view in)
        : data_(reinterpret_cast<const unsigned char*>(in.data())), size_(in.size()) {}

    // Refills only when short. After Fill at least 49 bits are buffered, so the widest read here
    // (24 bits) always comes from one fill. Unread bits sit at the top of buf_, so the next n bits
    // are its top n.
    std::uint32_t Read(int n) {
        if (count_ < n) Fill();
        const std::uint32_t v = static_cast<std::uint32_t>(buf_ >> (64 - n));
        buf_ <<= n;
        count_ -= n;
        return v;
    }
    // Does not consume. n == 0 is answered directly because shifting a 64-bit value by 64 is
    // undefined.
    std::uint32_t Peek(int n) {
        if (count_ < n) Fill();
        return n == 0 ? 0 : static_cast<std::uint32_t>(buf_ >> (64 - n));
    }
    // Never refills, so it is used only after a Peek of at least n bits.
    void Skip(int n) {
        buf_ <<= n;
        count_ -= n;
    }
    // pos_ counts every byte fetched into buf_, including zero padding past the end; the bits
    // still buffered are subtracted. After one Fill of four words (pos_ 8, 64 bits) and a 24-bit
    // read, this gives 64 - 40 = 24.
    std::uint64_t Consumed() const { return pos_ * 8 - static_cast<std::uint64_t>(count_); }
    // Fill pads with zeros past the end, so reads never fail on their own. This compare is the
    // only way a short stream is detected.
    bool Overrun() const { return Consumed() > size_ * 8; }

    // To the next 16-bit boundary (nothing when already there): the end of a frame.
    void AlignFrame() {
        // With 37 bits consumed, rest is 5 and 11 more bits are read, landing on bit 48.
        const int rest = static_cast<int>(Consumed() % 16);
        if (rest) Read(16 - rest);
    }
    // Before an uncompressed block: 1-16 bits to the next boundary, then bytes.
    void AlignForBytes() {
        // Always moves forward, even from a boundary. At 32 bits consumed it goes to byte 6 (bit
        // 48); at 37 bits it also goes to byte 6. The bit buffer is discarded so byte reads start
        // exactly at pos_.
        const std::uint64_t c = Consumed();
        pos_ = static_cast<std::size_t>((c / 16 + 1) * 2);
        buf_ = 0;
        count_ = 0;
    }
    // Byte mode (after AlignForBytes): raw bytes; false when the input ends first.
    bool Bytes(unsigned char* out, std::size_t n) {
        // pos_ may already be past size_ because Fill steps two bytes past the end. Testing that
        // first keeps size_ - pos_ from wrapping around.
        if (pos_ > size_ || size_ - pos_ < n) return false;
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    // Steps over the pad byte that follows a stored block of odd length.
    void SkipByte() { ++pos_; }

private:
    // Adds 16-bit little-endian words while 48 bits or fewer are held, so each word fits below the
    // bits already held. A lone final byte becomes a word's low byte. Past the end, zero words are
    // added while pos_ keeps advancing, which Consumed and Overrun measure.
    void Fill() {
        while (count_ <= 48) {
            std::uint64_t w = 0;
            if (pos_ + 1 < size_) w = data_[pos_] | (static_cast<std::uint64_t>(data_[pos_ + 1]) << 8);
            else if (pos_ < size_) w = data_[pos_];
            pos_ += 2;
            buf_ |= w << (48 - count_);
            count_ += 16;
        }
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::uint64_t buf_ = 0;
    int count_ = 0;
};

// A canonical Huffman code: codes of up to kFastBits bits through a lookup table, longer
// ones by length from the first code of each length. Building costs the same for every
// tree whatever its longest code, so a stream of many small blocks cannot make the
// decoder slow.
class HuffmanTable {
public:
    // Codes up to this length are resolved with one lookup in a table of at most 1024 entries.
    static constexpr int kFastBits = 10;

    // Precondition: every length is at most kMaxCodeLength. Lengths come as 4 bits, 3 bits, or mod
    // 17. An all-zero tree is accepted here and fails only if something is decoded from it.
    void Build(const std::uint8_t* lengths, int symbols, const char* name) {
        int counts[kMaxCodeLength + 1] = {};
        maxLength_ = 0;
        for (int s = 0; s < symbols; ++s) {
            ++counts[lengths[s]];
            maxLength_ = std::max<int>(maxLength_, lengths[s]);
        }
        empty_ = maxLength_ == 0;
        if (empty_) return;
        // Kraft check: left starts at 1, doubles at each length and loses the codes used there.
        // For lengths {1,2,2}: l=1 gives 2-1=1, l=2 gives 2-2=0, and it stays 0, so the code is
        // complete. Below zero means over-full; nonzero at the end means incomplete.
        long left = 1;
        for (int l = 1; l <= kMaxCodeLength; ++l) {
            left = left * 2 - counts[l];
            if (left < 0) Damaged(std::string("its ") + name + " code is over-full");
        }
        if (left != 0) Damaged(std::string("its ") + name + " code is incomplete");
        // Symbols ordered by (length, symbol); the first code and index of each length.
        sorted_.clear();
        for (int l = 1; l <= maxLength_; ++l)
            for (int s = 0; s < symbols; ++s)
                if (lengths[s] == l) sorted_.push_back(static_cast<std::uint16_t>(s));
        // Canonical codes: firstCode_[l] is the code of the first symbol of length l in sorted_
        // order. For {1,2,2}, firstCode_[1]=0, then (0+1)<<1=2, so the codes are 0, 10 and 11.
        std::uint32_t code = 0;
        std::uint32_t index = 0;
        for (int l = 1; l <= kMaxCodeLength; ++l) {
            firstCode_[l] = code;
            firstIndex_[l] = index;
            count_[l] = static_cast<std::uint32_t>(counts[l]);
            code = (code + count_[l]) << 1;
            index += count_[l];
        }
        // A code of length l fills all 2^(fastBits_-l) entries it is a prefix of. For {1,2,2} with
        // fastBits_ 2, code 0 fills entries 0 and 1, code 10 fills entry 2, and code 11 fills
        // entry 3.
        fastBits_ = std::min(kFastBits, maxLength_);
        fast_.assign(std::size_t{1} << fastBits_, Entry{0, 0});
        for (int l = 1; l <= fastBits_; ++l)
            for (std::uint32_t i = 0; i < count_[l]; ++i) {
                const std::size_t first = static_cast<std::size_t>(firstCode_[l] + i) << (fastBits_ - l);
                std::fill_n(fast_.begin() + static_cast<std::ptrdiff_t>(first), std::size_t{1} << (fastBits_ - l),
                            Entry{sorted_[firstIndex_[l] + i], static_cast<std::uint8_t>(l)});
            }
    }

    // Fast entries of length 0 are prefixes of longer codes. For those, each longer length is
    // tried in turn. Codes of one length are consecutive from firstCode_[l], and a Peek below
    // firstCode_[l] wraps to a huge unsigned value, so one compare against count_[l] decides.
    int Decode(BitReader& in, const char* name) const {
        if (empty_) Damaged(std::string("it uses a ") + name + " code it never sent");
        const Entry e = fast_[in.Peek(fastBits_)];
        if (e.length) {
            in.Skip(e.length);
            return e.symbol;
        }
        for (int l = fastBits_ + 1; l <= maxLength_; ++l) {
            const std::uint32_t code = in.Peek(l) - firstCode_[l];
            if (code < count_[l]) {
                in.Skip(l);
                return sorted_[firstIndex_[l] + code];
            }
        }
        Damaged(std::string("its ") + name + " code is damaged");  // not reached with a complete code
    }

private:
    struct Entry {
        std::uint16_t symbol;
        std::uint8_t length;  // 0: a longer code
    };
    std::vector<Entry> fast_;
    std::vector<std::uint16_t> sorted_;
    std::uint32_t firstCode_[kMaxCodeLength + 1] = {};
    std::uint32_t firstIndex_[kMaxCodeLength + 1] = {};
    std::uint32_t count_[kMaxCodeLength + 1] = {};
    int maxLength_ = 0;
    int fastBits_ = 0;
    bool empty_ = true;
};

// Extra bits per position slot: 0 for slots 0-3, then s/2-1 capped at 17. Base is the running sum:
// slots 0-3 have bases 0-3, slot 4 (1 bit) has base 4, slot 5 has base 6, and slot 6 (2 bits) has
// base 8.
struct SlotTables {
    std::array<std::uint32_t, kMaxSlots> base{};
    std::array<std::uint8_t, kMaxSlots> extra{};
    SlotTables() {
        std::uint32_t b = 0;
        for (int s = 0; s < kMaxSlots; ++s) {
            extra[s] = static_cast<std::uint8_t>(s < 4 ? 0 : std::min(s / 2 - 1, 17));
            base[s] = b;
            b += 1u << extra[s];
        }
    }
};

// Window bits 15 to 21 index the table; LzxDecodeRun checks that range first. A 2^17 window gives
// 34 slots, so 256 + 8*34 = 528 main symbols.
int PositionSlots(int windowBits) {
    static const int slots[] = {30, 32, 34, 36, 38, 42, 50};
    return slots[windowBits - 15];
}

// Code lengths sent through a pretree, each the change from the same tree's lengths in
// the previous block of the run.
void ReadLengths(BitReader& in, std::uint8_t* lengths, int first, int last) {
    // Each call reads and builds its own 20-symbol pretree with 4-bit lengths.
    std::uint8_t pre[kPretreeSymbols];
    for (std::uint8_t& l : pre) l = static_cast<std::uint8_t>(in.Read(4));
    HuffmanTable pretree;
    pretree.Build(pre, kPretreeSymbols, "pretree");
    int i = first;
    while (i < last) {
        const int item = pretree.Decode(in, "pretree");
        // Symbols 0-16 are deltas, new = (old - item) mod 17; an old 3 with item 5 gives
        // (3+17-5)%17 = 15. Symbol 17 means 4-19 zeros, 18 means 20-51 zeros, and 19 means 4 or 5
        // copies of one value. That value is derived from the first position's old length.
        if (item == 17 || item == 18) {
            const int zeros = item == 17 ? 4 + static_cast<int>(in.Read(4)) : 20 + static_cast<int>(in.Read(5));
            // The run checks keep every write inside [first, last).
            if (zeros > last - i) Damaged("a run of code lengths passes the end of its tree");
            std::fill_n(lengths + i, zeros, 0);
            i += zeros;
        } else if (item == 19) {
            const int same = 4 + static_cast<int>(in.Read(1));
            if (same > last - i) Damaged("a run of code lengths passes the end of its tree");
            const int delta = pretree.Decode(in, "pretree");
            if (delta > 16) Damaged("a code length is out of range");
            const auto value = static_cast<std::uint8_t>((lengths[i] + 17 - delta) % 17);
            std::fill_n(lengths + i, same, value);
            i += same;
        } else {
            lengths[i] = static_cast<std::uint8_t>((lengths[i] + 17 - item) % 17);
            ++i;
        }
    }
}

// The x86 call translation some producers switch on: undone per frame on the output.
void UndoE8(unsigned char* data, std::size_t size, std::uint32_t position, std::int32_t fileSize) {
    // The last 10 bytes of a frame are never scanned. After each E8 byte the 4-byte operand is
    // skipped whether or not it changed. For current 100 and fileSize 1000: abs 150 becomes 50,
    // and abs -50 becomes 950.
    if (size <= 10) return;
    for (std::size_t i = 0; i < size - 10; ++i) {
        if (data[i] != 0xE8) continue;
        // The byte's offset in the run: the frame's start plus its index.
        const std::int32_t current = static_cast<std::int32_t>(position + i);
        std::int32_t abs;
        std::memcpy(&abs, data + i + 1, 4);  // little-endian hosts only, as the rest of the reader
        if (abs >= -current && abs < fileSize) {
            const std::int32_t rel = abs >= 0 ? abs - current : abs + fileSize;
            std::memcpy(data + i + 1, &rel, 4);
        }
        i += 4;
    }
}

}  // namespace

namespace {

// One run of LZX, from a reset to the next, decoded frame by frame: each block's header
// and trees, then its bytes (stored as they are, or symbols that are letters or matches),
// and at the end the x86 call translation undone.
class RunDecoder {
public:
    // Capacity rounds length up to whole frames plus one longest match. For a length of 40000 that
    // is 65536 + 257 = 65793 bytes, zero-filled.
    RunDecoder(std::string_view input, std::size_t length, int windowBits)
        : in_(input),
          length_(length),
          window_(std::size_t{1} << windowBits),
          mainSymbols_(256 + 8 * PositionSlots(windowBits)),
          // Room for a last frame decoded whole and a match running over its end.
          capacity_((length + kLzxReaderFrame - 1) / kLzxReaderFrame * kLzxReaderFrame + kMaxMatch),
          run_(capacity_, '\0'),
          buf_(reinterpret_cast<unsigned char*>(run_.data())) {
        // The run's first bit says whether a translation size follows. The size is read as two
        // 16-bit halves, high first. A size of zero leaves the output untranslated.
        if (in_.Read(1)) {
            const std::uint32_t high = in_.Read(16);
            intelSize_ = static_cast<std::int32_t>((high << 16) | in_.Read(16));
        }
    }

    // Blocks may span frames, since blockRemaining_ carries over. A zero-length block just leads
    // to the next header. Stored blocks are already byte-aligned, so only the others realign at
    // the frame's end.
    void Decode(std::string& out) {
        for (std::size_t frameStart = 0; frameStart < length_; frameStart += kLzxReaderFrame) {
            const std::size_t target = std::min(frameStart + kLzxReaderFrame, length_);
            while (pos_ < target) {
                if (blockRemaining_ == 0) {
                    StartBlock();
                    if (blockRemaining_ == 0) continue;
                }
                if (blockType_ == kBlockUncompressed)
                    CopyStored(target);
                else
                    DecodeSymbols(target);
            }
            if (blockType_ != kBlockUncompressed) in_.AlignFrame();
            if (in_.Overrun()) Damaged("it ends early");
        }
        AppendUndoingCalls(out);
    }

private:
    // The next block's type and length, and its trees or its repeated distances.
    void StartBlock() {
        // A stored block of odd length is followed by one pad byte. blockLength_ is kept just for
        // this test.
        if (blockType_ == kBlockUncompressed && (blockLength_ & 1)) in_.SkipByte();
        blockType_ = static_cast<int>(in_.Read(3));
        blockLength_ = blockRemaining_ = in_.Read(24);
        if (in_.Overrun()) Damaged("it ends early");
        // An aligned block sends its 8 three-bit aligned-offset lengths before the main and length
        // trees.
        if (blockType_ == kBlockAligned) {
            std::uint8_t aligned[kAlignedSymbols];
            for (std::uint8_t& l : aligned) l = static_cast<std::uint8_t>(in_.Read(3));
            alignedTree_.Build(aligned, kAlignedSymbols, "aligned-offset");
        }
        if (blockType_ == kBlockVerbatim || blockType_ == kBlockAligned)
            ReadTrees();
        else if (blockType_ == kBlockUncompressed)
            ReadStoredHeader();
        else
            Damaged("it holds a block of unknown type " + std::to_string(blockType_));
        if (in_.Overrun()) Damaged("it ends early");
    }

    void ReadTrees() {
        // The literal and match halves of the main tree each come through their own pretree.
        // Lengths persist across the run's blocks because ReadLengths applies deltas to them.
        ReadLengths(in_, mainLengths_, 0, 256);
        ReadLengths(in_, mainLengths_, 256, mainSymbols_);
        mainTree_.Build(mainLengths_, mainSymbols_, "main");
        // The translation is undone only once a main tree can produce byte 0xE8, or once a stored
        // block appears.
        if (mainLengths_[0xE8]) intelStarted_ = true;
        ReadLengths(in_, lengthLengths_, 0, kLengthSymbols);
        lengthTree_.Build(lengthLengths_, kLengthSymbols, "length");
    }

    // A stored block begins with the three repeated distances, byte-aligned.
    void ReadStoredHeader() {
        // After the alignment, twelve little-endian bytes give R0, R1 and R2.
        intelStarted_ = true;
        in_.AlignForBytes();
        unsigned char r[12];
        if (!in_.Bytes(r, 12)) Damaged("it ends inside a block header");
        auto u32 = [&](int i) {
            return static_cast<std::uint32_t>(r[i] | (r[i + 1] << 8) | (r[i + 2] << 16)) |
                   (static_cast<std::uint32_t>(r[i + 3]) << 24);
        };
        r0_ = u32(0);
        r1_ = u32(4);
        r2_ = u32(8);
    }

    void CopyStored(std::size_t target) {
        // Copies up to the frame's end or the block's end, whichever comes first.
        const std::size_t n = std::min(blockRemaining_, target - pos_);
        if (!in_.Bytes(buf_ + pos_, n)) Damaged("it ends inside an uncompressed block");
        pos_ += n;
        blockRemaining_ -= n;
    }

    // Letters and matches up to the end of the frame or of the block.
    void DecodeSymbols(std::size_t target) {
        while (pos_ < target && blockRemaining_ > 0) {
            const int symbol = mainTree_.Decode(in_, "main");
            if (symbol < 256) {
                buf_[pos_++] = static_cast<unsigned char>(symbol);
                --blockRemaining_;
                continue;
            }
            // The low 3 bits are the length header and the rest is the slot. For example, symbol
            // 256+8*5+3 gives length 3+2=5 and slot 5.
            const int code = symbol - 256;
            std::size_t matchLength = static_cast<std::size_t>(code & 7);
            if (matchLength == 7) matchLength += static_cast<std::size_t>(lengthTree_.Decode(in_, "length"));
            matchLength += kMinMatch;
            const std::uint32_t distance = MatchDistance(code >> 3);
            // A match must fit its block, reach only into decoded text within the window, and stay
            // inside the buffer. It may pass target; pos_ then starts the next frame already past
            // that frame's start.
            if (matchLength > blockRemaining_) Damaged("a match runs past the end of its block");
            if (distance == 0 || distance > pos_ || distance > window_)
                Damaged("a match reaches back before the start of the text");
            if (pos_ + matchLength > capacity_) Damaged("a match runs past the end of the text");
            unsigned char* dst = buf_ + pos_;
            const unsigned char* src = dst - distance;
            // Byte-by-byte copying lets overlapping matches repeat recent bytes; distance 1 with
            // length 5 writes one byte five times.
            for (std::size_t k = 0; k < matchLength; ++k) dst[k] = src[k];
            pos_ += matchLength;
            blockRemaining_ -= matchLength;
        }
    }

    // A match's distance: one of the three repeated ones (slots 0 to 2), or read from its
    // slot's extra bits, through the aligned tree in an aligned block.
    std::uint32_t MatchDistance(int slot) {
        std::uint32_t distance;
        if (slot == 0) {
            distance = r0_;
        } else if (slot == 1) {
            distance = r1_;
            r1_ = r0_;
            r0_ = distance;
        } else if (slot == 2) {
            distance = r2_;
            r2_ = r0_;
            r0_ = distance;
        } else {
            static const SlotTables slots;
            const int extra = slots.extra[slot];
            distance = slots.base[slot] - 2;
            // In aligned blocks with 3 or more extra bits, the top extra-3 bits come verbatim and
            // the low 3 bits from the aligned tree; with exactly 3, the tree alone gives 0-7.
            if (blockType_ == kBlockAligned && extra >= 3) {
                if (extra > 3) distance += in_.Read(extra - 3) << 3;
                distance += static_cast<std::uint32_t>(alignedTree_.Decode(in_, "aligned-offset"));
            } else if (extra > 0) {
                distance += in_.Read(extra);
            }
            r2_ = r1_;
            r1_ = r0_;
            r0_ = distance;
        }
        return distance;
    }

    void AppendUndoingCalls(std::string& out) const {
        const std::size_t start = out.size();
        // Exactly length_ bytes are appended, dropping any match overrun past the end. Each frame
        // is untranslated with its own offset as the position.
        out.append(run_, 0, length_);
        if (!intelStarted_ || intelSize_ == 0) return;
        auto* data = reinterpret_cast<unsigned char*>(out.data()) + start;
        for (std::size_t f = 0; f < length_; f += kLzxReaderFrame)
            UndoE8(data + f, std::min(kLzxReaderFrame, length_ - f), static_cast<std::uint32_t>(f), intelSize_);
    }

    BitReader in_;
    const std::size_t length_, window_;
    const int mainSymbols_;
    const std::size_t capacity_;
    std::string run_;
    // Points into run_. pos_ counts the bytes decoded so far in this run.
    unsigned char* buf_;
    std::size_t pos_ = 0;

    std::uint8_t mainLengths_[kMaxMainSymbols] = {};
    std::uint8_t lengthLengths_[kLengthSymbols] = {};
    HuffmanTable mainTree_, lengthTree_, alignedTree_;
    // A fresh run starts with all three repeated distances at 1 and every code length at 0.
    std::uint32_t r0_ = 1, r1_ = 1, r2_ = 1;
    int blockType_ = 0;
    std::size_t blockLength_ = 0, blockRemaining_ = 0;
    bool intelStarted_ = false;
    std::int32_t intelSize_ = 0;
};

}  // namespace

void LzxDecodeRun(std::string_view input, std::size_t length, int windowBits, std::string& out) {
    // This range check is what keeps PositionSlots inside its table.
    if (windowBits < 15 || windowBits > 21) Damaged("its window size is not one LZX knows");
    RunDecoder(input, length, windowBits).Decode(out);
}

std::string LzxDecodeSection(std::string_view input, const std::vector<std::uint64_t>& frameOffsets,
                             std::uint64_t length, int windowBits, std::uint64_t resetInterval) {
    // Runs must start on frame boundaries so that each run's start is a reset table entry.
    if (resetInterval == 0 || resetInterval % kLzxReaderFrame != 0)
        throw LitReadError("The compressed section's reset interval is not a whole number of frames.");
    const std::uint64_t frames = (length + kLzxReaderFrame - 1) / kLzxReaderFrame;
    if (frameOffsets.size() < frames)
        throw LitReadError("The compressed section's reset table lists " + std::to_string(frameOffsets.size()) +
                           " frames where the text needs " + std::to_string(frames) + ".");
    // For example, interval 0x20000 means 4 frames per run. Run 1 starts at frameOffsets[4] and
    // ends at frameOffsets[8] if the text has more than 8 frames, otherwise at the input's end.
    const std::uint64_t framesPerRun = resetInterval / kLzxReaderFrame;
    std::string out;
    // Room for what the input plausibly holds; a declared length is not taken on trust.
    ReserveLargeText(out, static_cast<std::size_t>(std::min<std::uint64_t>(length, input.size() * 16 + (1u << 20))));
    for (std::uint64_t runStart = 0; runStart < length; runStart += resetInterval) {
        const std::uint64_t frame = runStart / kLzxReaderFrame;
        const std::uint64_t from = frameOffsets[frame];
        const std::uint64_t nextFrame = frame + framesPerRun;
        const std::uint64_t to = nextFrame < frames ? frameOffsets[nextFrame] : input.size();
        if (from > to || to > input.size())
            throw LitReadError("The compressed section's reset table points outside the compressed text.");
        // Every run is a full reset interval except the last, which gets the remainder.
        LzxDecodeRun(input.substr(from, to - from), std::min(resetInterval, length - runStart), windowBits, out);
    }
    return out;
}

}  // namespace quillory::kestrune::lit
