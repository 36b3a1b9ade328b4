/*
 * Looks up a file's SHA-256 in a checksum list and hashes bytes with OpenSSL's EVP digest, both as
 * lower-case hex so the two compare as plain strings.
 */
#include "extractor/release_sums.h"

#include <openssl/evp.h>

#include <cctype>

namespace {

constexpr std::size_t kHexDigits = 64;

std::string LowerHex(std::string_view text) {
  if (text.size() != kHexDigits) return std::string();
  std::string hex;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::string();
    hex.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return hex;
}

}  // namespace

std::string ReleaseSum(std::string_view list, std::string_view name) {
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A line needs 64 digits, a blank at index 64, a mode character and a name; shorter lines and
    // other shapes are skipped.
    if (line.size() < kHexDigits + 2 || line[kHexDigits] != ' ') continue;
    const char mode = line[kHexDigits + 1];
    if ((mode == ' ' || mode == '*') && line.substr(kHexDigits + 2) == name) {
      // The first line naming the file decides: if its digits are not hex, the result is empty
      // even when a later line names the file again.
      return LowerHex(line.substr(0, kHexDigits));
    }
  }
  return std::string();
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return std::string();
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 15]);
  }
  return hex;
}
