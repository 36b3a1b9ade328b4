/*
 * Parses the text of a Netscape cookie file into NetscapeCookie records, line by line, and stops
 * at the first bad line with a message that names it. Lines are split at LF and lose a trailing
 * CR. A line starting with "#HttpOnly_" loses that mark and is read as a cookie, while other "#"
 * lines and blank lines are skipped. Fields then splits each line at tabs, and exactly seven
 * fields are needed.
 */
#include "analysis/netscape_cookies.h"

#include <cstdlib>

#include "text/ascii.h"

namespace {

constexpr std::string_view kHttpOnlyMark = "#HttpOnly_";

// Always yields at least one field, and consecutive or trailing tabs keep their empty fields: ""
// gives {""} and "a\t\tb\t" gives {"a", "", "b", ""}. An empty value therefore still counts as the
// seventh field.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

}  // namespace

std::optional<std::vector<NetscapeCookie>> ReadNetscapeCookies(std::string_view text, std::string& problem) {
  if (text.find('\0') != std::string_view::npos) {
    problem = "it holds a zero byte, so it is no Netscape cookie file";
    return std::nullopt;
  }
  std::vector<NetscapeCookie> cookies;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line with no LF is still read, and text then becomes empty, which ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // rfind at position 0 is a prefix test. It must run before the "#" skip below, or every
    // HttpOnly cookie would be dropped as a comment.
    if (line.rfind(kHttpOnlyMark, 0) == 0) {
      line.remove_prefix(kHttpOnlyMark.size());
    } else if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#') {
      continue;
    }
    const std::vector<std::string_view> fields = Fields(line);
    // number counts blank and comment lines too, so the message gives the line's place in the
    // file.
    const std::string where = "line " + std::to_string(number);
    if (fields.size() != 7) {
      problem = where + " is not a cookie of a Netscape cookie file (seven fields separated by tabs)";
      return std::nullopt;
    }
    NetscapeCookie cookie;
    std::string_view domain = fields[0];
    while (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
    // Every leading dot goes, so "..Example.COM" becomes "example.com".
    cookie.domain = AsciiLowerText(domain);
    // Only "true" in any letter case means true; "1", "yes" or anything else is false.
    cookie.subdomains = AsciiLowerText(fields[1]) == "true";
    cookie.path = fields[2].empty() ? "/" : std::string(fields[2]);
    cookie.secure = AsciiLowerText(fields[3]) == "true";
    const std::string expires(fields[4]);
    char* stop = nullptr;
    // An empty field means 0, a session cookie. stop lands on the first byte strtoll did not take,
    // so "soon" or "12x" leaves it on a non-NUL byte and the line is refused.
    cookie.expires = expires.empty() ? 0 : std::strtoll(expires.c_str(), &stop, 10);
    if (!expires.empty() && *stop != '\0') {
      problem = where + " gives no number of seconds for when the cookie expires";
      return std::nullopt;
    }
    cookie.name = fields[5];
    cookie.value = fields[6];
    // Checked after dot removal, so a domain of "." alone is refused here, while an empty value is
    // allowed.
    if (cookie.domain.empty() || cookie.name.empty()) {
      problem = where + " names no domain or no cookie";
      return std::nullopt;
    }
    cookies.push_back(std::move(cookie));
  }
  return cookies;
}

