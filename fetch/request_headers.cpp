/*
 * Builds and reads header text for one request: the user agent, the header text completed with
 * default lines, the cookies from a response's Set-Cookie lines, and the line list handed to the
 * HTTP client. Names is a case-insensitive substring test. A header therefore counts as present
 * whenever its name appears anywhere in the text, even inside another header's name or value.
 */
#include "fetch/request_headers.h"

#include <algorithm>
#include <string>

#include "text/delimiters.h"
#include "text/memory_file.h"
#include "text/text_build.h"
#include "text/text_change.h"
#include "text/text_search.h"

namespace {

constexpr std::string_view kAcceptLine =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, "
    "application/vnd.ms-powerpoint, application/msword, */*\r\n";
constexpr std::string_view kSetCookie = "Set-Cookie: ";

bool Names(std::string_view headers, std::string_view name) {
  return FindText(headers, name, 1, true) > 0;
}

}  // namespace

Text UserAgentOf(std::string_view headers) {
  if (!Names(headers, "User-Agent:")) return Text(kDefaultUserAgent);
  return TrimText(TextBetween(headers, "User-Agent:", "\r\n"));
}

Text CompleteRequestHeaders(std::string_view headers, std::string_view address,
                            std::string_view method, std::size_t postDataSize,
                            std::string_view cookies) {
  Text text(headers);
  // "Accept" also matches inside "Accept-Language", so a text that has only that header gets no
  // Accept line.
  if (!Names(text, "Accept")) text += kAcceptLine;
  // The marker is tested before Referer because it contains "Referer". Through the else-if, the
  // marker suppresses the Referer line even after it has been removed.
  if (Names(text, "RefererNo")) {
    text = ReplaceText(text, "RefererNo", "", 1, 1, true);
  } else if (!Names(text, "Referer")) {
    text += JoinText("Referer: ", address, "\r\n");
  }
  if (!Names(text, "Accept-Language")) text += "Accept-Language: zh-cn\r\n";
  // Only exact-case "POST" counts, and a POST with no body gets neither line.
  if (TextEquals(method, "POST") && postDataSize > 0) {
    if (!Names(text, "Content-Type")) {
      text += "Content-Type: application/x-www-form-urlencoded\r\n";
    }
    if (!Names(text, "Content-Length")) {
      text += JoinText("Content-Length: ", std::to_string(postDataSize), "\r\n");
    }
  }
  // When added, the Cookie line comes last and is followed by an empty line.
  if (!cookies.empty()) text += JoinText("Cookie: ", cookies, "\r\n\r\n");
  return text;
}

Text ResponseCookieText(std::string_view rawHeaders) {
  Text cookies;
  if (!Names(rawHeaders, kSetCookie)) return cookies;
  MemoryFile lines = OpenMemoryFile();
  WriteText(lines, rawHeaders);
  SeekToStart(lines);
  while (!AtEnd(lines)) {
    Text line = ReadLine(lines);
    if (!Names(line, kSetCookie)) continue;
    // Drops the first 12 bytes, the length of "Set-Cookie: ", wherever the match sat in the line.
    // For example, "Set-Cookie: a=1; path=/" becomes "a=1; path=/", then "a=1", and then "a=1;" is
    // appended. A line with no ";" adds only ";".
    line = ReplaceAt(line, 1, TextLength(kSetCookie));
    cookies += TextBefore(line, ";");
    cookies += ';';
  }
  CloseFile(lines);
  return cookies;
}

namespace {

// True when some line starts with `name` (any case) and a colon.
bool HasHeaderLine(const std::vector<std::string>& lines, std::string_view name) {
  return std::any_of(lines.begin(), lines.end(), [name](const std::string& line) {
    // The size test keeps line[name.size()] in range, and requiring the colon right after the name
    // keeps "Accept-Language" from counting as "Accept".
    return line.size() > name.size() && line[name.size()] == ':' && FragmentAt(line, 0, name, true);
  });
}

}  // namespace

std::vector<std::string> ClientHeaderLines(std::string_view text, bool post) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::string entry(line);
    const std::size_t colon = entry.find(':');
    // A colon followed by nothing but blanks, or by nothing at all, marks an empty value; the
    // client is given "Name;" for it.
    if (colon != std::string::npos && entry.find_first_not_of(' ', colon + 1) == std::string::npos) {
      entry.resize(colon);
      entry += ';';
    }
    lines.push_back(std::move(entry));
  }
  const bool accept = HasHeaderLine(lines, "Accept");
  const bool contentType = HasHeaderLine(lines, "Content-Type");
  if (!accept) lines.emplace_back("Accept:");
  if (post && !contentType) lines.emplace_back("Content-Type:");
  // Appended every time, even when the text has an Expect line of its own.
  lines.emplace_back("Expect:");
  return lines;
}
