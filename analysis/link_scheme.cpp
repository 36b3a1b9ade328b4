/*
 * Reads the scheme an address names, byte by byte. It skips leading bytes up to the blank,
 * requires a letter followed by scheme characters and a ":" not followed by a digit, and lowers
 * the result. ListableAddress then accepts only an empty scheme, http or https.
 */
#include "analysis/link_scheme.h"

namespace {

bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool SchemeByte(char c) { return Letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

}  // namespace

Text AddressScheme(std::string_view address) {
  while (!address.empty() && static_cast<unsigned char>(address.front()) <= 0x20) address.remove_prefix(1);
  if (address.empty() || !Letter(address.front())) return Text();
  std::size_t end = 0;
  while (end < address.size() && SchemeByte(address[end])) ++end;
  // Scheme characters that run to the end or stop at anything but ":" mean no scheme:
  // "a.example/1.mp4" stops at "/".
  if (end == address.size() || address[end] != ':') return Text();
  // "localhost:8080/x" stops at a ":" followed by "8", so it is read as a host and port.
  if (end + 1 < address.size() && address[end + 1] >= '0' && address[end + 1] <= '9') return Text();
  Text scheme(address.substr(0, end));
  // Only ASCII capitals are lowered, so "HTTPS" becomes "https".
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return scheme;
}

bool ListableAddress(std::string_view address) {
  const Text scheme = AddressScheme(address);
  // An address with no scheme counts as listable.
  return scheme.empty() || scheme == "http" || scheme == "https";
}
