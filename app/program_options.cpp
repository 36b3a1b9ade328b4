/*
 * Reads the argument list left to right into a ProgramOptions that starts out aimed at the
 * program's own service, returning at the first usage error with `error` set. Options and the
 * address may come in any order, because the only check that pairs two options runs after the
 * loop.
 */
#include "app/program_options.h"

#include "analysis/address_rows.h"
#include "analysis/service_address.h"

std::optional<ProgramOptions> ParseProgramOptions(const std::vector<std::string>& arguments, std::string& error) {
  ProgramOptions options;
  options.queryPrefix = std::string(kServiceQueryPrefix);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--help" || arguments[i] == "-h") {
      options.help = true;
    } else if (arguments[i] == "--service") {
      // A missing value and an address that ServiceQueryPrefixFor turns into an empty prefix are
      // refused with the same message.
      options.queryPrefix = i + 1 < arguments.size() ? ServiceQueryPrefixFor(arguments[++i]) : std::string();
      if (options.queryPrefix.empty()) {
        error = "--service needs an address of the form http://HOST[:PORT]";
        return std::nullopt;
      }
      options.serviceGiven = true;
    } else if (arguments[i] == "--token") {
      options.tokenFile = i + 1 < arguments.size() ? arguments[++i] : std::string();
      if (options.tokenFile.empty()) {
        error = "--token needs a file";
        return std::nullopt;
      }
    } else if (arguments[i] == "--" && i + 1 < arguments.size() && options.address.empty()) {
      options.address = arguments[++i];  // an address that starts with "-"
    } else if ((arguments[i].empty() || arguments[i][0] != '-') && options.address.empty()) {
      options.address = arguments[i];
    } else {
      // A leading "-" means an unknown option; any other argument reaching here is a second
      // address.
      error = arguments[i][0] == '-' ? "unknown argument " + arguments[i] : "only one address: " + arguments[i];
      return std::nullopt;
    }
  }
  // This runs after the loop, so "--token FILE --service URL" is accepted as well as the other
  // order.
  if (!options.tokenFile.empty() && !options.serviceGiven) {
    error = "--token needs --service URL";
    return std::nullopt;
  }
  return options;
}
