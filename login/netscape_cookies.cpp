/*
 * Renders browser cookies as Netscape cookie file text. Each cookie is first checked for anything
 * that would break its tab-separated line, and the whole text is refused at the first bad cookie.
 */
#include "login/netscape_cookies.h"

#include <algorithm>

namespace {

bool HasControl(const std::string& field) {
  return std::any_of(field.begin(), field.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes below 0x20 count, among them tab, line feed and carriage return, and so does DEL.
    // Bytes from 0x80 up, such as UTF-8 text, pass.
    return byte < 0x20 || byte == 0x7f;
  });
}

// Why the cookie cannot go into the file; empty when it can.
std::string Problem(const BrowserCookie& cookie) {
  if (cookie.name.empty()) return "it has no name";
  // "." is refused as well, because nothing is left of it once the leading dot is read as the
  // subdomain mark.
  if (cookie.domain.empty() || cookie.domain == ".") return "it has no domain";
  if (HasControl(cookie.domain) || HasControl(cookie.path) || HasControl(cookie.name)) {
    return "its domain, path or name holds a control character";
  }
  if (HasControl(cookie.value)) return "its value holds a control character";
  return std::string();
}

}  // namespace

std::optional<std::string> NetscapeCookieText(const std::vector<BrowserCookie>& cookies, std::string* error) {
  std::string text = "# Netscape HTTP Cookie File\n";
  for (const BrowserCookie& cookie : cookies) {
    const std::string problem = Problem(cookie);
    // The first bad cookie ends the loop, and no partial text is returned.
    if (!problem.empty()) {
      if (error != nullptr) {
        *error = "the cookie " + cookie.name + " of " + cookie.domain + " cannot be written: " + problem;
      }
      return std::nullopt;
    }
    // Problem has already refused an empty domain, so front() always has a character here.
    const bool shared = cookie.domain.front() == '.';
    if (cookie.httpOnly) text += "#HttpOnly_";
    text += cookie.domain;
    text += shared ? "\tTRUE\t" : "\tFALSE\t";
    text += cookie.path.empty() ? "/" : cookie.path;
    text += cookie.secure ? "\tTRUE\t" : "\tFALSE\t";
    // A negative expiry is written as 0, the session value; for example, -5 becomes "0".
    text += std::to_string(std::max<std::int64_t>(cookie.expires, 0));
    text += '\t' + cookie.name + '\t' + cookie.value + '\n';
  }
  return text;
}
