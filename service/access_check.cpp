#include "service/access_check.h"

#include <algorithm>

#include "extractor/release_sums.h"
#include "text/ascii.h"

namespace {

constexpr std::size_t kProfileLimit = 256;
constexpr std::size_t kProxyLimit = 1024;

bool HasControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The host and port of an authority ("host", "host:port", "[v6]:port").
bool HostAndPortFine(std::string_view authority) {
  std::string_view host = authority;
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    host = authority.substr(1, close - 1);
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      if (port.empty()) return false;
    }
  } else {
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
      if (port.empty()) return false;
    }
    if (host.find_first_of("[]:") != std::string_view::npos) return false;
  }
  if (host.empty() || host.front() == '-') return false;
  if (port.empty()) return true;
  if (!IsDigits(port) || port.size() > 5) return false;
  const int number = std::stoi(std::string(port));
  return number >= 1 && number <= 65535;
}

}  // namespace

std::optional<std::string> CookieBrowserProblem(std::string_view browser) {
  if (browser.empty()) return "没有给出浏览器";
  const std::size_t colon = browser.find(':');
  std::string_view name = browser.substr(0, colon);
  const std::string_view profile = colon == std::string_view::npos ? std::string_view() : browser.substr(colon + 1);
  const std::size_t plus = name.find('+');
  const std::string_view keyring = plus == std::string_view::npos ? std::string_view() : name.substr(plus + 1);
  name = name.substr(0, plus);
  const std::string lower = AsciiLowerText(name);
  if (std::none_of(std::begin(kCookieBrowsers), std::end(kCookieBrowsers),
                   [&lower](const char* known) { return lower == known; })) {
    return "不认识的浏览器 " + std::string(name) + "（可用 brave、chrome、chromium、edge、firefox、opera、safari、vivaldi、whale）";
  }
  if (plus != std::string_view::npos) {
    const std::string ring = AsciiLowerText(keyring);
    if (ring != "basictext" && ring != "gnomekeyring" && ring != "kwallet" && ring != "kwallet5" &&
        ring != "kwallet6") {
      return "不认识的密钥环 " + std::string(keyring);
    }
  }
  if (colon != std::string_view::npos) {
    if (profile.empty()) return "浏览器配置名为空";
    if (profile.size() > kProfileLimit) return "浏览器配置名太长";
    if (HasControlByte(profile) || profile.front() == '-') return "浏览器配置名含有不允许的字符";
  }
  return std::nullopt;
}

std::optional<std::string> ProxyAddressProblem(std::string_view proxy) {
  if (proxy == kDirectProxy) return std::nullopt;
  if (proxy.size() > kProxyLimit) return "代理地址太长";
  if (HasControlByte(proxy) || proxy.find(' ') != std::string_view::npos) return "代理地址含有空白或控制字符";
  const std::size_t separator = proxy.find("://");
  const std::string scheme = AsciiLowerText(proxy.substr(0, separator));
  if (separator == std::string_view::npos ||
      (scheme != "http" && scheme != "https" && scheme != "socks5" && scheme != "socks5h")) {
    return "代理须是 http://、https://、socks5:// 或 socks5h:// 地址";
  }
  std::string_view authority = proxy.substr(separator + 3);
  if (!authority.empty() && authority.back() == '/') authority.remove_suffix(1);
  if (authority.find_first_of("/?#\\") != std::string_view::npos) return "代理地址只能有主机和端口";
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (!HostAndPortFine(authority)) return "代理地址的主机或端口无效";
  return std::nullopt;
}

std::string AccessDigest(const CarriedAccess& access) {
  if (access.empty()) return std::string();
  // Each field with its length, so that no two accesses give the same bytes.
  std::string bytes;
  for (const std::string* field : {&access.cookies, &access.browser, &access.proxy}) {
    bytes += std::to_string(field->size());
    bytes += ':';
    bytes += *field;
  }
  return Sha256Hex(bytes);
}
