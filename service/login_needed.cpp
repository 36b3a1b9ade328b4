#include "service/login_needed.h"

#include "text/ascii.h"

bool AsksForLogin(std::string_view errorLine) {
  const std::string line = AsciiLowerText(errorLine);
  for (const char* sign : {"login", "log in", "logged in", "sign in", "sign-in", "signin", "signed in",
                           "registered users", "members only", "members-only", "--cookies", "http error 401",
                           "401: unauthorized", "authentication required"}) {
    if (line.find(sign) != std::string::npos) return true;
  }
  return false;
}
