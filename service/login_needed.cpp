#include "service/login_needed.h"

#include "text/ascii.h"

namespace {

// The line without the addresses it names: a page's own address may hold
// any of the words.
std::string WithoutAddresses(std::string line) {
  for (const char* scheme : {"http://", "https://"}) {
    for (std::size_t at = line.find(scheme); at != std::string::npos; at = line.find(scheme, at)) {
      const std::size_t end = line.find_first_of(" \t", at);
      line.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
  }
  return line;
}

}  // namespace

bool AsksForLogin(std::string_view errorLine) {
  const std::string line = WithoutAddresses(AsciiLowerText(errorLine));
  for (const char* sign : {"login", "log in", "logged in", "sign in", "sign-in", "signin", "signed in",
                           "registered users", "members only", "members-only", "--cookies", "http error 401",
                           "401: unauthorized", "authentication required"}) {
    if (line.find(sign) != std::string::npos) return true;
  }
  return false;
}
