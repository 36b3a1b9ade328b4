/*
 * Builds and reshapes the query address of a parsing service and reads the bearer token sent to
 * it. ServiceQueryPrefixFor takes only a scheme, a host and an optional port and appends
 * kQueryPath. QueryPrefixForQuality fills the empty format value of such a prefix, and
 * ServiceOriginOf cuts the path off again. ReadTokenFile refuses a file its group or others may
 * write and takes the token from the first line with TokenOfFileText. TokenFileWarning separately
 * flags a file every user may read, and TokenHeaderLine wraps a token as a request header.
 */
#include "analysis/service_address.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// ServiceOriginOf searches for this exact text, and QueryPrefixForQuality depends on its ending
// "format=&kw=".
constexpr std::string_view kQueryPath = "/parse.php?flag=&format=&kw=";

}  // namespace

std::string ServiceQueryPrefixFor(std::string_view service) {
  if (!service.empty() && service.back() == '/') service.remove_suffix(1);
  for (std::string_view scheme : {"http://", "https://"}) {
    if (service.substr(0, scheme.size()) != scheme) continue;
    const std::string_view host = service.substr(scheme.size());
    // Only an empty host or one holding "/", "?", "#", "@" or a space is refused; ":" and whatever
    // follows it pass unchecked.
    if (host.empty() || host.find_first_of("/?#@ ") != std::string_view::npos) return std::string();
    return std::string(service) + std::string(kQueryPath);
  }
  return std::string();
}

std::string TokenOfFileText(std::string_view text) {
  // When there is no LF, find gives npos and the whole text is the first line.
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  for (const char c : text) {
    // A tab, NUL, space or other control byte, or DEL, left inside after the trim empties the
    // whole token. Bytes above 0x7F pass.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return std::string();
  }
  return std::string(text);
}

std::string ReadTokenFile(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot read the token file " + path + ": " + std::strerror(errno);
    return std::string();
  }
  // Whoever may write the file may choose the token that lets them in.
  struct stat status {};
  // fstat checks the file already opened, the same one that is read. When fstat fails, the file is
  // refused too, and the zeroed status prints as mode 0000.
  if (::fstat(::fileno(file), &status) != 0 || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    std::fclose(file);
    char mode[8];
    // Masked to 07777, the mode takes at most four octal digits, which with the NUL fits in the
    // eight bytes.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    error = "the token file " + path + " may be written by other users (mode " + mode +
            "); refused: make it writable by its owner alone (chmod 600 " + path + ")";
    return std::string();
  }
  char line[4096] = {};
  // At most 4095 bytes are read, so a longer first line is cut there before TokenOfFileText sees
  // it.
  const std::size_t got = std::fread(line, 1, sizeof line - 1, file);
  std::fclose(file);
  std::string token = TokenOfFileText(std::string_view(line, got));
  if (token.empty()) error = "the token file " + path + " holds no token on its first line";
  return token;
}

std::string TokenFileWarning(const std::string& path) {
  struct stat status {};
  // Only the others-read bit counts: 0640 gives no warning and 0644 does. A path that stat cannot
  // look at also gives no warning.
  if (::stat(path.c_str(), &status) != 0 || (status.st_mode & S_IROTH) == 0) return std::string();
  return "the token file " + path + " may be read by every user of this machine; make it private (chmod 600 " +
         path + ")";
}

std::string TokenHeaderLine(std::string_view token) { return "Authorization: Bearer " + std::string(token) + "\r\n"; }

std::string QueryPrefixForQuality(std::string_view queryPrefix, StreamQuality quality) {
  constexpr std::string_view kFormatEnd = "format=&kw=";
  if (quality == StreamQuality::kBest || !queryPrefix.ends_with(kFormatEnd)) return std::string(queryPrefix);
  // Cutting the four bytes of "&kw=" leaves the prefix ending "format=". The word and "&kw=" then
  // follow, so with k720 "...format=&kw=" becomes "...format=720&kw=".
  std::string prefix(queryPrefix.substr(0, queryPrefix.size() - std::string_view("&kw=").size()));
  prefix += QualityWord(quality);
  prefix += "&kw=";
  return prefix;
}

std::string ServiceOriginOf(std::string_view queryPrefix) {
  // When kQueryPath is missing, find gives npos and substr returns the whole prefix unchanged.
  const std::size_t path = queryPrefix.find(kQueryPath);
  return std::string(queryPrefix.substr(0, path));
}
