/*
 * Decrypts AES-128-CBC segments through libcrypto's EVP interface. Aes128Decryptor owns an EVP
 * context through Context, set up once in the constructor. Update can be called any number of
 * times and Finish once at the end. The first failure stays in status_, so every later call
 * returns false without touching the context. DecryptAes128 runs one Update and one Finish over a
 * whole buffer and empties the output on any failure.
 */
#include "streams/aes128_decryptor.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// libcrypto counts in int: feed it at most this much at once.
constexpr std::size_t kMaxChunk = 1u << 20;
// A decrypt update can write up to one block more than its input, because it releases a block held
// back from an earlier call, so each output buffer gets this much spare room.
constexpr int kBlock = 16;

}  // namespace

struct Aes128Decryptor::Context {
  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  ~Context() { EVP_CIPHER_CTX_free(cipher); }
};

std::optional<std::array<std::uint8_t, 16>> AesKeyFromBytes(std::string_view bytes) {
  if (bytes.size() != 16) return std::nullopt;
  std::array<std::uint8_t, 16> key{};
  std::memcpy(key.data(), bytes.data(), key.size());
  return key;
}

Aes128Decryptor::Aes128Decryptor(const std::array<std::uint8_t, 16>& key, const std::array<std::uint8_t, 16>& iv)
    : context_(std::make_unique<Context>()) {
  if (context_->cipher == nullptr ||
      EVP_DecryptInit_ex(context_->cipher, EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) != 1) {
    status_ = DecryptStatus::kFailed;
  }
}

Aes128Decryptor::~Aes128Decryptor() = default;

bool Aes128Decryptor::Update(std::string_view cipher, std::string& plain) {
  while (status_ == DecryptStatus::kOk && !cipher.empty()) {
    // Limiting each call to kMaxChunk keeps the int cast in the call below in range.
    const std::size_t chunk = std::min(cipher.size(), kMaxChunk);
    const std::size_t before = plain.size();
    plain.resize(before + chunk + kBlock);
    int written = 0;
    if (EVP_DecryptUpdate(context_->cipher, reinterpret_cast<unsigned char*>(plain.data() + before), &written,
                          reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(chunk)) != 1) {
      status_ = DecryptStatus::kFailed;
      written = 0;
    }
    // Shrinks back to the bytes actually produced; after a failure that is none.
    plain.resize(before + static_cast<std::size_t>(written));
    cipher.remove_prefix(chunk);
  }
  return status_ == DecryptStatus::kOk;
}

bool Aes128Decryptor::Finish(std::string& plain) {
  if (status_ != DecryptStatus::kOk) return false;
  const std::size_t before = plain.size();
  // The final call writes at most one block.
  plain.resize(before + kBlock);
  int written = 0;
  if (EVP_DecryptFinal_ex(context_->cipher, reinterpret_cast<unsigned char*>(plain.data() + before), &written) != 1) {
    // Any final failure is reported as bad padding, including a total length that is not a
    // multiple of 16.
    status_ = DecryptStatus::kBadPadding;
    written = 0;
  }
  plain.resize(before + static_cast<std::size_t>(written));
  return status_ == DecryptStatus::kOk;
}

DecryptStatus DecryptAes128(std::string_view cipher, std::string_view key, const std::array<std::uint8_t, 16>& iv,
                            std::string& plain) {
  plain.clear();
  const std::optional<std::array<std::uint8_t, 16>> keyBytes = AesKeyFromBytes(key);
  if (!keyBytes) return DecryptStatus::kBadKey;
  Aes128Decryptor decryptor(*keyBytes, iv);
  plain.reserve(cipher.size());
  if (!decryptor.Update(cipher, plain) || !decryptor.Finish(plain)) {
    // Emptied so that a caller never sees partly decrypted output.
    plain.clear();
    return decryptor.status();
  }
  return DecryptStatus::kOk;
}
