#include "app/program_options.h"

#include "analysis/address_rows.h"

namespace {

constexpr std::string_view kQueryPath = "/parse.php?flag=&format=&kw=";

// "http://HOST[:PORT]" or "https://...", with at most a trailing "/"; empty
// when it is anything else.
std::string ServiceBase(std::string service) {
  if (!service.empty() && service.back() == '/') service.pop_back();
  for (std::string_view scheme : {"http://", "https://"}) {
    if (service.rfind(scheme, 0) != 0) continue;
    const std::string_view host = std::string_view(service).substr(scheme.size());
    if (host.empty() || host.find_first_of("/?#@ ") != std::string_view::npos) return std::string();
    return service;
  }
  return std::string();
}

}  // namespace

std::optional<ProgramOptions> ParseProgramOptions(const std::vector<std::string>& arguments, std::string& error) {
  ProgramOptions options;
  options.queryPrefix = std::string(kServiceQueryPrefix);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--help" || arguments[i] == "-h") {
      options.help = true;
    } else if (arguments[i] == "--service") {
      const std::string base = i + 1 < arguments.size() ? ServiceBase(arguments[++i]) : std::string();
      if (base.empty()) {
        error = "--service needs an address of the form http://HOST[:PORT]";
        return std::nullopt;
      }
      options.queryPrefix = base + std::string(kQueryPath);
      options.serviceGiven = true;
    } else if (arguments[i] == "--" && i + 1 < arguments.size() && options.address.empty()) {
      options.address = arguments[++i];  // an address that starts with "-"
    } else if ((arguments[i].empty() || arguments[i][0] != '-') && options.address.empty()) {
      options.address = arguments[i];
    } else {
      error = arguments[i][0] == '-' ? "unknown argument " + arguments[i] : "only one address: " + arguments[i];
      return std::nullopt;
    }
  }
  return options;
}
