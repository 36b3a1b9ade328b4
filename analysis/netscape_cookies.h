// The Netscape cookie file that browser exporters and the extractor write:
// one cookie a line, seven fields separated by tabs (domain, whether its
// subdomains share it, path, whether https alone carries it, when it expires,
// name, value), "#" lines comments, "#HttpOnly_" before a domain a mark.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct NetscapeCookie {
  std::string domain;     // lower case, without a leading "."
  bool subdomains = false;  // false: the domain's host alone
  std::string path;       // "/" when the line gives none
  bool secure = false;
  long long expires = 0;  // seconds since 1970; 0: when the browser closes
  std::string name;
  std::string value;
};

// The cookies of a file's text. Nothing, with `problem` set (English, naming
// the line), when a line that is neither blank nor a comment does not have the
// seven fields, names no domain or no cookie, or the text holds a zero byte.
std::optional<std::vector<NetscapeCookie>> ReadNetscapeCookies(std::string_view text, std::string& problem);

