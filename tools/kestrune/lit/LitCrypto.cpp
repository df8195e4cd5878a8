/*
 * Implements the two ciphers of the sealed storage and the key derivation that links them.
 * Sha1Variant sends each whole 64-byte block of the message through Sha1Block, then builds one or
 * two padded tail blocks itself; each round's boolean function comes from a table fixed at compile
 * time. LitDes turns its key into sixteen subkeys once, in the constructor. Crypt then runs the
 * initial permutation, sixteen Feistel rounds and the final permutation, reading S-box tables that
 * Sp builds on first use and that every instance shares. DeriveSealKey pads and joins its two
 * inputs, hashes them and folds the 20-byte digest into an 8-byte DES key.
 */
#include "LitCrypto.h"

#include <cstring>
#include <stdexcept>

namespace quillory::kestrune::lit {

namespace {

// ---------------------------------------------------------------------------------------
// SHA-1 variant

constexpr std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The boolean function a round applies. Sum, unlike the other three, mixes its inputs with an
// addition.
enum class Round : std::uint8_t { Ch, Parity, Maj, Sum };

// Starts from bands of twenty rounds (Ch, Parity, Maj, Parity) and then overrides single rounds.
// For example, round 6 lies in the first band and would be Ch, but ends as Sum.
constexpr std::array<Round, 80> MakeRoundKinds() {
    std::array<Round, 80> kinds{};
    for (int t = 0; t < 80; ++t) {
        kinds[t] = t < 20 ? Round::Ch : t < 40 ? Round::Parity : t < 60 ? Round::Maj : Round::Parity;
    }
    // The overrides must come after the band loop, or the loop would overwrite them.
    for (int t : {3, 10, 15, 51}) kinds[t] = Round::Parity;
    for (int t : {26, 68}) kinds[t] = Round::Ch;
    kinds[31] = Round::Maj;
    for (int t : {6, 42}) kinds[t] = Round::Sum;
    return kinds;
}

constexpr std::array<Round, 80> kRoundKinds = MakeRoundKinds();
// The added constant still follows the twenty-round bands (t / 20), whatever the round's function.
// Round 6 uses kSha1K[0] even though it applies Sum.
constexpr std::uint32_t kSha1K[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};

std::uint32_t RoundFunction(Round kind, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    switch (kind) {
    case Round::Ch: return (b & c) | (~b & d);
    case Round::Parity: return b ^ c ^ d;
    case Round::Maj: return (b & c) | (b & d) | (c & d);
    case Round::Sum: return (b + c) ^ c;
    }
    // Reached only if kind holds a value outside the four enumerators. It keeps every path
    // returning a value.
    return 0;
}

// Compresses one block in place into the five-word state h. The caller must pass exactly 64
// readable bytes, which are read as sixteen big-endian words.
void Sha1Block(std::uint32_t h[5], const std::uint8_t* block) {
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        w[t] = (std::uint32_t{block[4 * t]} << 24) | (std::uint32_t{block[4 * t + 1]} << 16) |
               (std::uint32_t{block[4 * t + 2]} << 8) | std::uint32_t{block[4 * t + 3]};
    }
    // Each later word is the rotated XOR of four earlier ones. For example, w[16] mixes w[13],
    // w[8], w[2] and w[0].
    for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int t = 0; t < 80; ++t) {
        // The additions wrap modulo 2^32 as uint32_t arithmetic.
        const std::uint32_t tmp = Rotl(a, 5) + RoundFunction(kRoundKinds[t], b, c, d) + e + w[t] + kSha1K[t / 20];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = tmp;
    }
    // The state after the block is the input state plus the round output. This sum is what chains
    // one block to the next.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

// ---------------------------------------------------------------------------------------
// DES variant. Bit positions in the tables are 1-based from the most significant bit.

constexpr std::uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                  62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                  57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                  61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// The inverse of kIP. kIP sends input bit 1 to output bit 58, and kFP[57] is 1, which sends it
// back.
constexpr std::uint8_t kFP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                  38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                  36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                  34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Widens 32 bits to 48 by repeating the edge bits of each 4-bit group. The output starts with bit
// 32, then bits 1 through 5.
constexpr std::uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                 12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
// Picks 56 of the 64 key bits. Bits 8, 16, ..., 64 are absent, so the lowest bit of each key byte
// has no effect on the cipher.
constexpr std::uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                   10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                   63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                   14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// Picks 48 of the 56 rotated key bits as one round's subkey.
constexpr std::uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                                   23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                                   41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                                   44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The left rotations of each 28-bit half, one entry per round. They add up to 28, so after round
// 16 both halves are back where they started.
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// The format's replacement for the standard P permutation.
constexpr std::uint8_t kPVariant[32] = {11, 22, 6,  30, 13, 19, 9,  3,  27, 32, 14, 24, 8, 2,  10, 31,
                                        18, 5,  26, 23, 15, 1,  17, 28, 12, 29, 21, 20, 7, 16, 25, 4};
// Eight boxes of 4 rows by 16 columns, indexed as row * 16 + column in SpTables.
constexpr std::uint8_t kSBox[8][64] = {
    {14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7, 0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11,
     9, 5, 3, 8, 4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0, 15, 12, 8, 2, 4, 9, 1, 7, 5, 11,
     3, 14, 10, 0, 6, 13},
    {15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10, 3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10,
     6, 9, 11, 5, 0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15, 13, 8, 10, 1, 3, 15, 4, 2,
     11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8, 13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14,
     12, 11, 15, 1, 13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7, 1, 10, 13, 0, 6, 9, 8, 7,
     4, 15, 14, 3, 11, 5, 2, 12},
    {7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15, 13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12,
     1, 10, 14, 9, 10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4, 3, 15, 0, 6, 10, 1, 13, 8,
     9, 4, 5, 11, 12, 7, 2, 14},
    {2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9, 14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10,
     3, 9, 8, 6, 4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14, 11, 8, 12, 7, 1, 14, 2, 13,
     6, 15, 0, 9, 10, 4, 5, 3},
    {12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11, 10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14,
     0, 11, 3, 8, 9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6, 4, 3, 2, 12, 9, 5, 15, 10,
     11, 14, 1, 7, 6, 0, 8, 13},
    {4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1, 13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12,
     2, 15, 8, 6, 1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2, 6, 11, 13, 8, 1, 4, 10, 7,
     9, 5, 0, 15, 14, 2, 3, 12},
    {13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11,
     0, 14, 9, 2, 7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8, 2, 1, 14, 7, 4, 10, 8, 13,
     15, 12, 9, 0, 3, 5, 6, 11}};

// Output bit i (counting from the most significant of `outBits`) takes input bit table[i].
template <std::size_t N>
std::uint64_t Permute(std::uint64_t value, const std::uint8_t (&table)[N], int inBits) {
    // The first table entry ends in the most significant of the N output bits. The shift inBits -
    // table[i] turns a 1-based position counted from the top into a shift from the bottom: with
    // inBits 32 and entry 32, the shift is 0 and takes the lowest bit.
    std::uint64_t result = 0;
    for (std::size_t i = 0; i < N; ++i) result = (result << 1) | ((value >> (inBits - table[i])) & 1);
    return result;
}

// For each S-box and each 6-bit group of E(R) ^ K: that box's output already moved through
// the changed P permutation, so a round is eight lookups and ORs.
struct SpTables {
    // Each word has only one box's four output bits set, already permuted. ORing the eight lookups
    // therefore gives the whole permuted output of a round.
    std::uint32_t sp[8][64];
    SpTables() {
        for (int box = 0; box < 8; ++box) {
            for (int group = 0; group < 64; ++group) {
                // The variant reads the six bits b1..b6 (b1 most significant) in reverse order.
                const int b1 = (group >> 5) & 1, b2 = (group >> 4) & 1, b3 = (group >> 3) & 1;
                const int b4 = (group >> 2) & 1, b5 = (group >> 1) & 1, b6 = group & 1;
                // The row comes from the outer bits and the column from the inner four, with
                // positions reversed. Group 0b100000 (b1 = 1) gives row 1 and column 0, where an
                // unreversed read would give row 2.
                const int row = 2 * b6 + b1;
                const int column = 8 * b5 + 4 * b4 + 2 * b3 + b2;
                const std::uint64_t nibble = kSBox[box][row * 16 + column];
                // Box 0's nibble goes to bits 31..28 and box 7's to bits 3..0 of the 32-bit word.
                const std::uint64_t placed = nibble << (28 - 4 * box);
                // A permutation only moves bits. So permuting each box's nibble on its own, then
                // ORing the results, equals permuting the OR of all eight nibbles.
                sp[box][group] = static_cast<std::uint32_t>(Permute(placed, kPVariant, 32));
            }
        }
    }
};

// Built by a function-local static on the first call, which C++ initializes once even across
// threads. Later calls share the same tables.
const SpTables& Sp() {
    static const SpTables tables;
    return tables;
}

std::uint32_t Feistel(std::uint32_t r, std::uint64_t subkey) {
    const std::uint64_t x = Permute(r, kE, 32) ^ subkey;
    const SpTables& tables = Sp();
    std::uint32_t out = 0;
    // The shift 42 - 6 * box selects box 0's group from bits 47..42 of x and box 7's from bits
    // 5..0.
    for (int box = 0; box < 8; ++box) out |= tables.sp[box][(x >> (42 - 6 * box)) & 0x3F];
    return out;
}

// Big-endian, so that the first byte holds the top bits. This matches the tables' bit numbering,
// which counts from 1 at the most significant bit.
std::uint64_t LoadBigEndian64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

void StoreBigEndian64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<std::uint8_t>(v & 0xFF);
        v >>= 8;
    }
}

}  // namespace

std::array<std::uint8_t, 20> Sha1Variant(std::string_view message) {
    std::uint32_t h[5] = {0x32107654, 0x23016745, 0xC4E680A2, 0xDC679823, 0xD0857A34};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
    // The largest multiple of 64 not above the size. A 150-byte message has whole 128, so two
    // blocks are hashed here and 22 bytes remain.
    const std::size_t whole = message.size() / 64 * 64;
    for (std::size_t o = 0; o < whole; o += 64) Sha1Block(h, bytes + o);

    // The tail, the 0x80 marker and the 64-bit big-endian bit length: one or two blocks.
    std::uint8_t tail[128] = {};
    const std::size_t rest = message.size() - whole;
    if (rest) std::memcpy(tail, bytes + whole, rest);
    tail[rest] = 0x80;
    // The marker and the 8 length bytes must fit after the rest. With 22 bytes left, 22 + 1 + 8
    // fits in one block. With 56 to 63 bytes left, it does not, so a second block carries the
    // length in bytes 120..127. An empty message gives one block holding only the marker and a
    // zero length. Since tail starts zeroed, the gap stays zero.
    const std::size_t tailSize = rest < 56 ? 64 : 128;
    // The length is that of the whole message, in bits, not that of the tail.
    const std::uint64_t bitLength = static_cast<std::uint64_t>(message.size()) * 8;
    StoreBigEndian64(tail + tailSize - 8, bitLength);
    for (std::size_t o = 0; o < tailSize; o += 64) Sha1Block(h, tail + o);

    std::array<std::uint8_t, 20> digest{};
    // The digest is the five state words, each written most significant byte first.
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * j));
    }
    return digest;
}

LitDes::LitDes(const std::array<std::uint8_t, 8>& key) {
    // After PC1 the key has 56 bits: c takes the upper 28 and d the lower 28.
    const std::uint64_t k = Permute(LoadBigEndian64(key.data()), kPC1, 64);
    std::uint32_t c = static_cast<std::uint32_t>(k >> 28) & 0xFFFFFFF;
    std::uint32_t d = static_cast<std::uint32_t>(k) & 0xFFFFFFF;
    for (int round = 0; round < 16; ++round) {
        const int s = kShifts[round];
        // Rotates left within 28 bits, and the mask drops bits pushed above bit 27. Since c and d
        // carry over, the rotations add up from round to round.
        c = ((c << s) | (c >> (28 - s))) & 0xFFFFFFF;
        d = ((d << s) | (d >> (28 - s))) & 0xFFFFFFF;
        subkeys_[round] = Permute((std::uint64_t{c} << 28) | d, kPC2, 56);
    }
}

void LitDes::Crypt(std::uint8_t block[8], bool decrypt) const {
    const std::uint64_t v = Permute(LoadBigEndian64(block), kIP, 64);
    std::uint32_t l = static_cast<std::uint32_t>(v >> 32);
    std::uint32_t r = static_cast<std::uint32_t>(v);
    for (int round = 0; round < 16; ++round) {
        // Decryption runs the same rounds with the subkeys in reverse order.
        const std::uint64_t subkey = subkeys_[decrypt ? 15 - round : round];
        const std::uint32_t next = l ^ Feistel(r, subkey);
        l = r;
        r = next;
    }
    // Joining the halves as r:l undoes the swap of the last round before the final permutation.
    StoreBigEndian64(block, Permute((std::uint64_t{r} << 32) | l, kFP, 64));
}

void LitDes::EncryptBlock(std::uint8_t block[8]) const { Crypt(block, false); }

void LitDes::DecryptBlock(std::uint8_t block[8]) const { Crypt(block, true); }

Bytes LitDes::Encrypt(std::string_view data) const {
    Bytes out(data);
    // Rounds the size up to whole blocks: 13 bytes become 16, and an empty input stays empty. The
    // padding is not recorded, so Decrypt returns the padded length.
    out.resize((out.size() + 7) / 8 * 8, '\0');
    // Each block is encrypted on its own, so equal 8-byte plaintext blocks give equal ciphertext
    // blocks.
    for (std::size_t o = 0; o < out.size(); o += 8) EncryptBlock(reinterpret_cast<std::uint8_t*>(out.data() + o));
    return out;
}

Bytes LitDes::Decrypt(std::string_view data) const {
    // Rejects a partial last block before any work is done.
    if (data.size() % 8 != 0) {
        throw std::invalid_argument("LIT-DES: the encrypted data is not a whole number of 8-byte blocks");
    }
    Bytes out(data);
    for (std::size_t o = 0; o < out.size(); o += 8) DecryptBlock(reinterpret_cast<std::uint8_t*>(out.data() + o));
    return out;
}

std::array<std::uint8_t, 8> DeriveSealKey(std::string_view meta, std::string_view drmSource) {
    // (00 00 + /meta) and DRMSource, each zero-padded to a multiple of 64 bytes.
    auto padTo64 = [](Bytes& part) { part.resize((part.size() + 63) / 64 * 64, '\0'); };
    // The explicit length is needed: built from the literal alone, the string would stop at the
    // first NUL and be empty.
    Bytes message("\0\0", 2);
    message.append(meta);
    // With a 100-byte meta, 102 bytes become 128. A 64-byte drmSource stays 64, so the message is
    // 192 bytes.
    padTo64(message);
    Bytes source(drmSource);
    padTo64(source);
    message += source;

    const std::array<std::uint8_t, 20> digest = Sha1Variant(message);
    std::array<std::uint8_t, 8> key{};
    // Folds the 20 digest bytes into 8 by XOR. key[3] = d[3] ^ d[11] ^ d[19], while key[4] gets
    // only d[4] ^ d[12], because the digest ends at index 19.
    for (std::size_t i = 0; i < digest.size(); ++i) key[i % 8] ^= digest[i];
    return key;
}

}  // namespace quillory::kestrune::lit
