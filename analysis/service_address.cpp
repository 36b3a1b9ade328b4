#include "analysis/service_address.h"

namespace {

constexpr std::string_view kQueryPath = "/parse.php?flag=&format=&kw=";

}  // namespace

std::string ServiceQueryPrefixFor(std::string_view service) {
  if (!service.empty() && service.back() == '/') service.remove_suffix(1);
  for (std::string_view scheme : {"http://", "https://"}) {
    if (service.substr(0, scheme.size()) != scheme) continue;
    const std::string_view host = service.substr(scheme.size());
    if (host.empty() || host.find_first_of("/?#@ ") != std::string_view::npos) return std::string();
    return std::string(service) + std::string(kQueryPath);
  }
  return std::string();
}
