// Decrypting an AES-128 HLS segment: AES-128-CBC with PKCS#7 padding, on
// OpenSSL's libcrypto, fed in pieces as the bytes arrive.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class DecryptStatus {
  kOk,
  kBadKey,      // the key is not 16 bytes
  kBadPadding,  // the last block's padding is wrong: a wrong key or IV, or a cut segment
  kFailed,      // libcrypto refused (out of memory, used after a failure)
};

// The 16 key bytes of a fetched key file; nothing when it holds another number of bytes.
std::optional<std::array<std::uint8_t, 16>> AesKeyFromBytes(std::string_view bytes);

class Aes128Decryptor {
 public:
  // Starts one segment with `key` and `iv`. status() tells whether libcrypto
  // took them.
  Aes128Decryptor(const std::array<std::uint8_t, 16>& key, const std::array<std::uint8_t, 16>& iv);
  ~Aes128Decryptor();
  Aes128Decryptor(const Aes128Decryptor&) = delete;
  Aes128Decryptor& operator=(const Aes128Decryptor&) = delete;

  // Decrypts the next `cipher` bytes and appends the plain bytes known so far
  // to `plain` (the last block waits for Finish). False after any failure.
  bool Update(std::string_view cipher, std::string& plain);

  // Ends the segment: appends the last block without its padding. False when
  // the padding is wrong or the segment was not a whole number of blocks.
  bool Finish(std::string& plain);

  DecryptStatus status() const { return status_; }

 private:
  struct Context;
  std::unique_ptr<Context> context_;
  DecryptStatus status_ = DecryptStatus::kOk;
};

// Decrypts a whole segment into `plain` (replacing it). Fails as Finish does;
// `key` must be 16 bytes (else kBadKey).
DecryptStatus DecryptAes128(std::string_view cipher, std::string_view key, const std::array<std::uint8_t, 16>& iv,
                            std::string& plain);
