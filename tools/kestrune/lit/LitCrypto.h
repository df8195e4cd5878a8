#pragma once
// The ciphers of the LIT format's "sealed" storage: a SHA-1 variant (changed initial state
// and round functions) that hashes /meta and DRMSource into the seal key, and a DES variant
// (bit-reversed S-box input, a different P permutation) that seals the book key and encrypts
// the encrypted sections. Neither is the standard algorithm, so no crypto library can stand in.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillory::kestrune::lit {

using Bytes = std::string;  // raw bytes

// The format's SHA-1 variant over the whole message (standard padding and length field).
std::array<std::uint8_t, 20> Sha1Variant(std::string_view message);

// The format's DES variant, ECB on 8-byte blocks.
class LitDes {
public:
    explicit LitDes(const std::array<std::uint8_t, 8>& key);
    void EncryptBlock(std::uint8_t block[8]) const;
    void DecryptBlock(std::uint8_t block[8]) const;
    Bytes Encrypt(std::string_view data) const;  // zero-pads to a multiple of 8 first
    Bytes Decrypt(std::string_view data) const;  // size must be a multiple of 8

private:
    void Crypt(std::uint8_t block[8], bool decrypt) const;
    std::array<std::uint64_t, 16> subkeys_{};  // 48-bit round keys, in encryption order
};

// The key of the sealed storage, from the final /meta bytes and the DRMSource stream.
std::array<std::uint8_t, 8> DeriveSealKey(std::string_view meta, std::string_view drmSource);

}  // namespace quillory::kestrune::lit
