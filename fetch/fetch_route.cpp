/*
 * Keeps one process-wide table from origin keys to FetchRoute values, guarded by a single mutex.
 * SetFetchRoute and FetchRouteFor both pass their argument through OriginKey, so an address finds
 * a route when its lower-cased scheme, host and port equal those of the registered origin, with 80
 * or 443 filled in when no port is written. Any text OriginKey rejects neither sets nor finds a
 * route. Lookups scan the table in order and return the route by value.
 */
#include "fetch/fetch_route.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// "scheme://host:port" with the scheme and host in lower case and the port
// always written; empty when `address` does not start with http:// or https://.
std::string OriginKey(std::string_view address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return std::string();
  std::string lower(address.substr(0, address.find_first_of("/?#", scheme + 3)));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  std::string_view port;
  std::string_view rest;
  if (lower.rfind("http://", 0) == 0) {
    port = "80";
    rest = std::string_view(lower).substr(7);
  } else if (lower.rfind("https://", 0) == 0) {
    port = "443";
    rest = std::string_view(lower).substr(8);
  } else {
    return std::string();
  }
  // An empty host or any user information yields no key, so such an address matches no route.
  if (rest.empty() || rest.find('@') != std::string_view::npos) return std::string();
  const std::size_t close = rest.rfind(']');
  const std::size_t colon = rest.rfind(':');
  const bool hasPort = colon != std::string_view::npos && (close == std::string_view::npos || colon > close);
  if (hasPort) return lower;
  return lower + ":" + std::string(port);
}

struct Routes {
  std::mutex mutex;
  std::vector<std::pair<std::string, FetchRoute>> byOrigin;
};

Routes& AllRoutes() {
  // Never freed, so the table and its mutex stay usable until the process ends.
  static Routes* const routes = new Routes();
  return *routes;
}

}  // namespace

void SetFetchRoute(std::string_view origin, FetchRoute route) {
  const std::string key = OriginKey(origin);
  if (key.empty()) return;
  Routes& routes = AllRoutes();
  std::lock_guard<std::mutex> lock(routes.mutex);
  for (auto& [known, existing] : routes.byOrigin) {
    if (known == key) {
      existing = std::move(route);
      return;
    }
  }
  routes.byOrigin.emplace_back(key, std::move(route));
}

std::optional<FetchRoute> FetchRouteFor(std::string_view address) {
  const std::string key = OriginKey(address);
  if (key.empty()) return std::nullopt;
  Routes& routes = AllRoutes();
  std::lock_guard<std::mutex> lock(routes.mutex);
  for (const auto& [known, route] : routes.byOrigin) {
    if (known == key) return route;
  }
  return std::nullopt;
}

void ClearFetchRoutes() {
  Routes& routes = AllRoutes();
  std::lock_guard<std::mutex> lock(routes.mutex);
  routes.byOrigin.clear();
}
