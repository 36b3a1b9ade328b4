// Which logins and proxies an analysis may hand the extractor: a browser the
// extractor knows to read cookies from, and a proxy address of a scheme it
// speaks. Both go on its command line, so nothing else gets through.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "analysis/access_body.h"

// The browsers the extractor reads cookies from.
inline constexpr const char* kCookieBrowsers[] = {"brave", "chrome", "chromium", "edge", "firefox",
                                                 "opera", "safari", "vivaldi", "whale"};

// Nothing when `browser` is BROWSER[+KEYRING][:PROFILE] with a browser of
// kCookieBrowsers, a keyring the extractor knows (basictext, gnomekeyring,
// kwallet, kwallet5, kwallet6) and a profile (a name or a path) of at most 256
// bytes without control bytes that does not start with "-". Otherwise why
// not, in Chinese (UTF-8).
std::optional<std::string> CookieBrowserProblem(std::string_view browser);

// Nothing when `proxy` is kDirectProxy, or http://, https://, socks5:// or socks5h:// (scheme
// in any case), an optional user:password@, a host and an optional port of
// 1 to 65535, and nothing after but a "/"; at most 1024 bytes, no blank or
// control byte. Otherwise why not, in Chinese (UTF-8).
std::optional<std::string> ProxyAddressProblem(std::string_view proxy);

// The SHA-256 (hex) of all `access` carries, for keys that must tell two
// logins apart without keeping either; empty for an empty access.
std::string AccessDigest(const CarriedAccess& access);
