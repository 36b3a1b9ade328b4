/*
 * Tests the decryptor against OpenSSL encryption of the same data. It covers a published test
 * vector, segments fed in pieces of many sizes, each failure status, and the key-length check.
 * Encrypt produces padded ciphertext as a packager would, and Segment makes a repeatable byte
 * pattern of any length.
 */
#include "streams/aes128_decryptor.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

namespace {

// NIST SP 800-38A, F.2.1 (CBC-AES128).
const std::string kKey = "\x2b\x7e\x15\x16\x28\xae\xd2\xa6\xab\xf7\x15\x88\x09\xcf\x4f\x3c";
constexpr std::array<std::uint8_t, 16> kIv = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// What an HLS packager writes: AES-128-CBC with PKCS#7 padding.
std::string Encrypt(const std::string& plain, const std::string& key, const std::array<std::uint8_t, 16>& iv) {
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  // PKCS#7 always adds 1 to 16 bytes, so the buffer gets one spare block.
  std::string cipher(plain.size() + 16, '\0');
  int written = 0;
  int last = 0;
  EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     iv.data());
  EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(cipher.data()), &written,
                    reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(cipher.data()) + written, &last);
  EVP_CIPHER_CTX_free(context);
  // The output is a whole number of blocks: 1000 plain bytes become 1008, and 0 bytes become 16.
  cipher.resize(static_cast<std::size_t>(written + last));
  return cipher;
}

std::string Segment(std::size_t size) {
  std::string bytes(size, '\0');
  // Each byte depends on its position, so output that is shifted or out of order does not compare
  // equal.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return bytes;
}

TEST(Aes128Decryptor, MatchesTheStandardsVector) {
  const std::string plain = "\x6b\xc1\xbe\xe2\x2e\x40\x9f\x96\xe9\x3d\x7e\x11\x73\x93\x17\x2a";
  const std::string cipher = Encrypt(plain, kKey, kIv);
  // Sixteen plain bytes get a whole block of padding, so the ciphertext is 32 bytes.
  ASSERT_EQ(cipher.size(), 32u);
  EXPECT_EQ(cipher.substr(0, 16), "\x76\x49\xab\xac\x81\x19\xb2\x46\xce\xe9\x8e\x9b\x12\xe9\x19\x7d");
  std::string decrypted;
  EXPECT_EQ(DecryptAes128(cipher, kKey, kIv, decrypted), DecryptStatus::kOk);
  EXPECT_EQ(decrypted, plain);
}

TEST(Aes128Decryptor, GivesTheSameBytesFedInAnyPieces) {
  struct Row {
    const char* name;
    std::size_t size;
    std::size_t piece;
  };
  // A piece of 17 straddles block edges, and the last row hands Update more than kMaxChunk at
  // once, which makes it loop over chunks; the empty segment still has one padding block to
  // decrypt.
  const Row rows[] = {
      {"empty segment", 0, 1},
      {"one byte", 1, 1},
      {"a whole block", 16, 16},
      {"a TS segment, byte by byte", 188 * 7, 1},
      {"odd pieces", 100000, 4099},
      {"pieces across the block", 4096, 17},
      {"larger than a chunk at once", (1u << 20) + 5, (1u << 20) + 21},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string plain = Segment(row.size);
    const std::string cipher = Encrypt(plain, kKey, kIv);
    Aes128Decryptor decryptor(*AesKeyFromBytes(kKey), kIv);
    std::string out;
    for (std::size_t at = 0; at < cipher.size(); at += row.piece) {
      ASSERT_TRUE(decryptor.Update(std::string_view(cipher).substr(at, row.piece), out));
      // Update holds back the last block until Finish, so output never exceeds the input fed so
      // far.
      EXPECT_LE(out.size(), at + row.piece) << "never ahead of the input";
    }
    ASSERT_TRUE(decryptor.Finish(out));
    EXPECT_EQ(decryptor.status(), DecryptStatus::kOk);
    // Compared with == so that a mismatch does not print buffers of a megabyte.
    EXPECT_TRUE(out == plain);
  }
}

TEST(Aes128Decryptor, SaysWhyItFailed) {
  const std::string plain = Segment(1000);
  const std::string cipher = Encrypt(plain, kKey, kIv);
  struct Row {
    const char* name;
    std::string cipher;
    std::string key;
    std::array<std::uint8_t, 16> iv;
    DecryptStatus status;
  };
  std::string otherKey = kKey;
  otherKey[0] = 'x';
  // The text key has 32 characters rather than 16 bytes; 5 bytes short leaves 1003, not a whole
  // number of blocks; cutting a block leaves 992 bytes whose last block is not padding; the test
  // expects bad padding for the wrong key.
  const Row rows[] = {
      {"a short key", cipher, kKey.substr(0, 15), kIv, DecryptStatus::kBadKey},
      {"a key file of text", cipher, "0123456789abcdef0123456789abcdef", kIv, DecryptStatus::kBadKey},
      {"a wrong key", cipher, otherKey, kIv, DecryptStatus::kBadPadding},
      {"a cut segment", cipher.substr(0, cipher.size() - 5), kKey, kIv, DecryptStatus::kBadPadding},
      {"a segment cut at a block", cipher.substr(0, cipher.size() - 16), kKey, kIv, DecryptStatus::kBadPadding},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Starting from "old" shows that a failure leaves the output empty rather than appending to
    // it.
    std::string out = "old";
    EXPECT_EQ(DecryptAes128(row.cipher, row.key, row.iv, out), row.status);
    EXPECT_TRUE(out.empty());
  }
}

TEST(Aes128Decryptor, TakesOnlySixteenByteKeyFiles) {
  EXPECT_TRUE(AesKeyFromBytes(kKey));
  EXPECT_FALSE(AesKeyFromBytes(""));
  // A trailing newline makes the key 17 bytes, so it is refused.
  EXPECT_FALSE(AesKeyFromBytes(kKey + "\n"));
}

}  // namespace
