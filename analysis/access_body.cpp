/*
 * Turns an analysis's access into a form-encoded POST body and reads such a body back. CarryAccess
 * reads the cookie file's text, up to kCookieTextLimit bytes, beside the browser and proxy.
 * AccessBody writes the non-empty fields in the fixed order cookies, browser, proxy, each
 * percent-encoded with only unreserved bytes left bare. ReadAccessBody refuses anything that
 * AccessBody would not write. CookieFileProblem chains CarryAccess and the Netscape cookie parser
 * to check a file before any analysis.
 */
#include "analysis/access_body.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "analysis/netscape_cookies.h"
#include "text/percent_encoding.h"

namespace {

constexpr std::string_view kCookiesKey = "cookies";
constexpr std::string_view kBrowserKey = "browser";
constexpr std::string_view kProxyKey = "proxy";

// An empty value writes no key, and '&' goes only between fields, so a CarriedAccess with nothing
// in it gives the empty body. For example, cookies "a=b&c" gives "cookies=a%3Db%26c".
void AddField(std::string& body, std::string_view key, std::string_view value) {
  if (value.empty()) return;
  if (!body.empty()) body += '&';
  body += key;
  body += '=';
  body += PercentEncode(value, IsUnreservedByte);
}

}  // namespace

std::optional<CarriedAccess> CarryAccess(const AnalysisAccess& access, std::string& error) {
  CarriedAccess carried;
  carried.browser = access.cookiesFromBrowser;
  carried.proxy = access.proxy;
  // Without a cookie file, no file is opened and cookies stays empty.
  if (access.cookieFile.empty()) return carried;
  std::ifstream file(access.cookieFile, std::ios::binary);
  if (!file) {
    error = "cannot read the cookie file " + access.cookieFile + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char piece[16384];
  // The last, short read fails but still reports its bytes through gcount, so they are appended
  // too. The limit is checked after each append: a file of kCookieTextLimit + 1 bytes is refused,
  // and one of exactly kCookieTextLimit is kept.
  while (file.read(piece, sizeof piece) || file.gcount() > 0) {
    text.append(piece, static_cast<std::size_t>(file.gcount()));
    if (text.size() > kCookieTextLimit) {
      error = "the cookie file " + access.cookieFile + " is larger than " +
              std::to_string(kCookieTextLimit >> 10) + " KiB";
      return std::nullopt;
    }
  }
  // The loop always ends with end of file or failbit set; only bad() means the read itself went
  // wrong.
  if (file.bad()) {
    error = "cannot read the cookie file " + access.cookieFile;
    return std::nullopt;
  }
  carried.cookies = std::move(text);
  return carried;
}

std::string CookieFileProblem(const std::string& path) {
  std::string error;
  // Only the file matters here, so browser and proxy are left empty.
  const std::optional<CarriedAccess> carried = CarryAccess(AnalysisAccess{path, "", ""}, error);
  if (!carried) return error;
  std::string problem;
  if (!ReadNetscapeCookies(carried->cookies, problem)) {
    return "the cookie file " + path + " is not a Netscape cookie file: " + problem;
  }
  // The empty text means the file can be carried.
  return std::string();
}

std::string AccessBody(const CarriedAccess& carried) {
  std::string body;
  AddField(body, kCookiesKey, carried.cookies);
  AddField(body, kBrowserKey, carried.browser);
  AddField(body, kProxyKey, carried.proxy);
  return body;
}

std::optional<CarriedAccess> ReadAccessBody(std::string_view body) {
  // The length is checked before any parsing, so an oversized body is refused whole.
  if (body.size() > kAccessBodyLimit) return std::nullopt;
  CarriedAccess carried;
  // Indexed by slot: 0 cookies, 1 browser, 2 proxy.
  bool seen[3] = {false, false, false};
  // An empty body reads as a CarriedAccess with every field empty.
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    // With no '&' left, the pair is the rest and the body becomes empty, which ends the loop.
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = pair.substr(0, equals);
    const std::string_view value = pair.substr(equals + 1);
    // Checked before decoding, so "a b" (a bare space) and "%4" (a short escape) are both refused.
    if (!IsPercentEncoded(value, IsUnreservedByte)) return std::nullopt;
    std::string* field = nullptr;
    int slot = 0;
    if (key == kCookiesKey) {
      field = &carried.cookies;
      slot = 0;
    } else if (key == kBrowserKey) {
      field = &carried.browser;
      slot = 1;
    } else if (key == kProxyKey) {
      field = &carried.proxy;
      slot = 2;
    } else {
      return std::nullopt;
    }
    // A repeated key is refused even when it repeats the same value.
    if (seen[slot]) return std::nullopt;
    seen[slot] = true;
    *field = PercentDecode(value);
  }
  return carried;
}
