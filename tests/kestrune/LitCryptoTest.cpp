// The LIT ciphers against vectors computed with calibre's own compiled DES and SHA-1-variant
// modules, and the seal key against a book calibre made.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "lit/LitCrypto.h"

namespace quillory::kestrune::lit {
namespace {

std::string FixturePath(const std::string& name) {
    return std::string(QUILLORY_FIXTURES_DIR) + "/kestrune/lit/" + name;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << path;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

template <typename Container>
std::string ToHex(const Container& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (auto b : bytes) {
        const auto v = static_cast<unsigned char>(b);
        hex += digits[v >> 4];
        hex += digits[v & 15];
    }
    return hex;
}

std::array<std::uint8_t, 8> Key(const std::string& hex) {
    const std::string bytes = FromHex(hex);
    std::array<std::uint8_t, 8> key{};
    for (int i = 0; i < 8; ++i) key[i] = static_cast<std::uint8_t>(bytes.at(i));
    return key;
}

struct DesVector {
    std::string key, plain, cipher;
};

// vectors.json: {"des": [[key, plain, cipher], ...], "sha": [[message, digest], ...]} in hex.
std::vector<std::vector<std::string>> JsonHexRows(const std::string& json, const std::string& field) {
    const std::size_t start = json.find("\"" + field + "\"");
    EXPECT_NE(start, std::string::npos);
    const std::size_t end = json.find("]]", start);
    const std::string section = json.substr(start, end + 2 - start);
    std::vector<std::vector<std::string>> rows;
    static const std::regex row(R"re(\[\s*("[0-9a-fA-F]*"(\s*,\s*"[0-9a-fA-F]*")*)\s*\])re");
    static const std::regex cell(R"re("([0-9a-fA-F]*)")re");
    for (std::sregex_iterator r(section.begin(), section.end(), row), e; r != e; ++r) {
        const std::string cells = (*r)[1].str();
        std::vector<std::string> values;
        for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != e; ++c) values.push_back((*c)[1].str());
        rows.push_back(values);
    }
    return rows;
}

std::vector<DesVector> AllDesVectors() {
    // The published table first (it includes the sealed-storage constants), then the 50
    // random vectors.
    std::vector<DesVector> vectors = {
        {"0123456789abcdef", "4e6f772069732074", "01f49e7642c62f0d"},
        {"0000000000000000", "0000000000000000", "9fab9a5b428477f2"},
        {"0000000000000000", "4d53526561646572", "ce9a86769af00b9a"},
        {"0ed64ff0c851dc9c", "0000000000000000", "7458254a088eb96a"},
    };
    for (const auto& row : JsonHexRows(ReadFile(FixturePath("vectors.json")), "des")) {
        EXPECT_EQ(row.size(), 3u);
        if (row.size() == 3) vectors.push_back({row[0], row[1], row[2]});
    }
    return vectors;
}

TEST(LitCryptoTest, DesVectorsBothWays) {
    const std::vector<DesVector> vectors = AllDesVectors();
    ASSERT_EQ(vectors.size(), 54u);
    for (const DesVector& v : vectors) {
        SCOPED_TRACE("key " + v.key + " plain " + v.plain);
        const LitDes des(Key(v.key));
        std::string block = FromHex(v.plain);
        des.EncryptBlock(reinterpret_cast<std::uint8_t*>(block.data()));
        EXPECT_EQ(ToHex(block), v.cipher);
        des.DecryptBlock(reinterpret_cast<std::uint8_t*>(block.data()));
        EXPECT_EQ(ToHex(block), v.plain);
        EXPECT_EQ(ToHex(des.Encrypt(FromHex(v.plain))), v.cipher);
        EXPECT_EQ(ToHex(des.Decrypt(FromHex(v.cipher))), v.plain);
    }
}

TEST(LitCryptoTest, DesWorksBlockByBlockAndZeroPadsTheTail) {
    const LitDes des(Key("0000000000000000"));
    // Two blocks in one call are the two single-block results (ECB).
    EXPECT_EQ(ToHex(des.Encrypt(FromHex("4d535265616465720000000000000000"))), "ce9a86769af00b9a9fab9a5b428477f2");
    // A short tail is padded with zero bytes before encryption.
    EXPECT_EQ(ToHex(des.Encrypt(FromHex("4d53526561646572"))), "ce9a86769af00b9a");
    EXPECT_EQ(des.Encrypt(FromHex("4d53526561646572000000")), des.Encrypt(FromHex("4d535265616465720000000000000000")));
    EXPECT_EQ(des.Encrypt(std::string(3, '\0')), FromHex("9fab9a5b428477f2"));
    EXPECT_TRUE(des.Encrypt("").empty());

    const std::string text = "Long text that spans several blocks and ends oddly.";
    std::string decrypted = des.Decrypt(des.Encrypt(text));
    ASSERT_EQ(decrypted.size(), 56u);
    EXPECT_EQ(decrypted.substr(0, text.size()), text);
    EXPECT_EQ(decrypted.substr(text.size()), std::string(56 - text.size(), '\0'));

    EXPECT_THROW(des.Decrypt("1234567"), std::invalid_argument);
}

TEST(LitCryptoTest, Sha1VariantDigests) {
    const auto rows = JsonHexRows(ReadFile(FixturePath("vectors.json")), "sha");
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 2u);
        EXPECT_EQ(ToHex(Sha1Variant(FromHex(row[0]))), row[1]) << "message of " << row[0].size() / 2 << " bytes";
    }
    // Not standard SHA-1: the empty message's standard digest is da39a3ee...
    EXPECT_NE(ToHex(Sha1Variant("")).substr(0, 8), "da39a3ee");
}

// Expected keys from the independent reference implementation beside the format notes; the
// sizes hit both paddings: none when (2 + /meta) or DRMSource is already a multiple of 64.
TEST(LitCryptoTest, SealKeyPaddingCases) {
    const std::string source = FromHex("460072006500650020006100730020006900"
                                       "6e00200066007200650065006400"
                                       "6f006d000000");
    ASSERT_EQ(source.size(), 38u);
    struct Case {
        std::size_t metaSize;
        std::string drmSource;
        std::string key;
    };
    const std::vector<Case> cases = {
        {0, "", "23caeeed1b44749c"},           {62, source, "555cd4e91c2bebef"},
        {63, source, "6f07effd658a43fe"},      {126, source, "c272b170a00cbf14"},
        {200, std::string(64, 'Z'), "30cc30376002e6b5"}, {1000, source, "a242826d6a395382"},
    };
    for (const Case& c : cases) {
        std::string meta;
        for (std::size_t i = 0; i < c.metaSize; ++i) meta += static_cast<char>((i * 7 + 3) & 0xFF);
        EXPECT_EQ(ToHex(DeriveSealKey(meta, c.drmSource)), c.key) << "meta of " << c.metaSize << " bytes";
    }
}

// A book calibre wrote: the key derived from its /meta and DRMSource opens its DRMSealed
// stream to the check byte 0 and calibre's all-zero book key.
TEST(LitCryptoTest, SealKeyOpensCalibresSealedStream) {
    const std::string meta = ReadFile(FixturePath("calibre-seal/meta"));
    const std::string source = ReadFile(FixturePath("calibre-seal/DRMSource"));
    const std::string sealed = ReadFile(FixturePath("calibre-seal/DRMSealed"));
    ASSERT_EQ(sealed.size(), 16u);
    const auto key = DeriveSealKey(meta, source);
    EXPECT_EQ(ToHex(key), "c2d00c40c27aead7");
    EXPECT_EQ(LitDes(key).Decrypt(sealed), std::string(16, '\0'));
    // One byte more of /meta gives another key: the whole stream feeds the hash.
    EXPECT_NE(DeriveSealKey(meta + ' ', source), key);
}

}  // namespace
}  // namespace quillory::kestrune::lit
