// The proxy that what leaves the program goes through: none, the system's
// (the environment variables http_proxy, https_proxy, all_proxy and no_proxy,
// read as libcurl reads them), or one address. Reading it from its written
// form, writing it for each user of it, and what libcurl is told.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class ProxyMode {
  kNone,     // every connection goes direct, whatever the environment says
  kSystem,   // the environment's proxy variables decide
  kAddress,  // every connection goes through `ProxySetting`'s address
};

struct ProxySetting {
  ProxyMode mode = ProxyMode::kSystem;
  // With kAddress: "http", "https", "socks5" or "socks5h" (the proxy looks
  // the names up), a host name, IPv4 address or [IPv6] address, a port
  // 1-65535, and the login when the proxy asks for one (both may be empty).
  std::string scheme;
  std::string host;
  int port = 0;
  std::string user;
  std::string password;

  bool operator==(const ProxySetting&) const = default;
};

// Why a proxy address was refused.
enum class ProxyProblem {
  kNone,
  kScheme,    // not one of http, https, socks5, socks5h
  kHost,      // no host, or one with characters a host cannot have
  kPort,      // missing, not a number, or outside 1-65535
  kLogin,     // a password without a user, or a line break in either
};

// Reads "SCHEME://[USER[:PASSWORD]@]HOST:PORT" (USER and PASSWORD
// percent-encoded where they hold ":", "@" or "%"; a path "/" at the end is
// allowed). No scheme reads as http. Empty with `problem` set otherwise.
std::optional<ProxySetting> ParseProxyAddress(std::string_view text, ProxyProblem* problem = nullptr);

// What is wrong with a kAddress setting made field by field (the settings
// dialog); kNone when it can be used, and always for kNone and kSystem.
ProxyProblem CheckProxySetting(const ProxySetting& setting);

// "SCHEME://HOST:PORT", with "USER:PASSWORD@" (percent-encoded) before the
// host when `withLogin` and a user is set; empty unless kAddress. The text
// with the login is for the extractor's --proxy and never for a log.
std::string ProxyAddressText(const ProxySetting& setting, bool withLogin);

// What the problem is, in English (for polvane-links).
const char* ProxyProblemText(ProxyProblem problem);

// What libcurl is told for a setting: nothing for kSystem (it reads the
// environment itself); CURLOPT_PROXY "" for kNone, which makes it ignore the
// environment; for kAddress the address, CURLOPT_NOPROXY "" (no host is let
// past it) and the login as CURLOPT_PROXYUSERNAME and CURLOPT_PROXYPASSWORD.
struct CurlProxy {
  bool set = false;  // false: leave libcurl's own choice
  std::string proxy;
  std::string noProxy;
  std::string user;
  std::string password;
};
CurlProxy CurlProxyOf(const ProxySetting& setting);
