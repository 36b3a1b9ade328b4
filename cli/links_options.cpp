/*
 * Turns the program's arguments into LinksOptions in one pass: each option that takes a value
 * consumes the next argument, an argument that is not an option is the address, and the checks
 * involving several options run after the loop. The first problem found ends parsing with its
 * message in error and an empty result; main prints it with the usage text and exits with 2.
 */
#include "cli/links_options.h"

#include <cerrno>
#include <cstdlib>

#include "analysis/address_rows.h"
#include "analysis/service_address.h"
#include "queue/speed_limit.h"

namespace {

// Names match exactly and with case, and any other word gives an empty optional.
std::optional<LinksFormat> FormatNamed(std::string_view name) {
  if (name == "tsv") return LinksFormat::kTsv;
  if (name == "json") return LinksFormat::kJson;
  if (name == "urls") return LinksFormat::kUrls;
  if (name == "aria2") return LinksFormat::kAria2;
  if (name == "m3u") return LinksFormat::kM3u;
  if (name == "ffconcat") return LinksFormat::kFfmpegConcat;
  if (name == "curl") return LinksFormat::kCurl;
  if (name == "ffmpeg") return LinksFormat::kFfmpeg;
  return std::nullopt;
}

}  // namespace

std::optional<LinksOptions> ParseLinksOptions(const std::vector<std::string>& arguments,
                                              std::string& error) {
  LinksOptions options;
  // The program's own service stays the query prefix unless --service replaces it.
  options.queryPrefix = std::string(kServiceQueryPrefix);
  bool haveAddress = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // True when another argument follows; an option that needs a value fails when it comes last.
    const bool hasValue = i + 1 < arguments.size();
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--json") {
      // --json and --format set the same field, so whichever comes last wins; json is derived from
      // it after the loop.
      options.format = LinksFormat::kJson;
    } else if (argument == "--format") {
      const std::optional<LinksFormat> format = hasValue ? FormatNamed(arguments[++i]) : std::nullopt;
      if (!format) {
        error = "--format needs one of tsv, json, urls, aria2, m3u, ffconcat, curl, ffmpeg";
        return std::nullopt;
      }
      options.format = *format;
    } else if (argument == "--quality") {
      const std::optional<StreamQuality> quality =
          hasValue && !arguments[i + 1].empty() ? QualityFromWord(arguments[++i]) : std::nullopt;
      if (!quality) {
        error = "--quality needs one of best, 1080, 720, 480, audio";
        return std::nullopt;
      }
      options.quality = *quality;
    } else if (argument == "--download") {
      if (!hasValue || arguments[i + 1].empty()) {
        error = "--download needs a directory";
        return std::nullopt;
      }
      options.downloadDirectory = arguments[++i];
    } else if (argument == "--join") {
      options.join = true;
    } else if (argument == "--service") {
      // ServiceQueryPrefixFor gives an empty string for an unusable address, and a missing value
      // leaves it empty too, so both end in the same error.
      options.queryPrefix = hasValue ? ServiceQueryPrefixFor(arguments[++i]) : std::string();
      if (options.queryPrefix.empty()) {
        error = "--service needs an address of the form http://HOST[:PORT]";
        return std::nullopt;
      }
      options.serviceGiven = true;
    } else if (argument == "--token") {
      if (!hasValue || arguments[i + 1].empty()) {
        error = "--token needs a file";
        return std::nullopt;
      }
      options.tokenFile = arguments[++i];
    } else if (argument == "--cookies") {
      if (!hasValue || arguments[i + 1].empty()) {
        error = "--cookies needs a Netscape cookie file";
        return std::nullopt;
      }
      options.cookieFile = arguments[++i];
    } else if (argument == "--cookies-from-browser") {
      // A value starting with a colon, such as :Default, names a profile but no browser and is
      // refused.
      if (!hasValue || arguments[i + 1].empty() || arguments[i + 1][0] == ':') {
        error = "--cookies-from-browser needs BROWSER[:PROFILE]";
        return std::nullopt;
      }
      options.cookiesFromBrowser = arguments[++i];
    } else if (argument == "--time-limit") {
      if (!hasValue) {
        error = "--time-limit needs a number of seconds";
        return std::nullopt;
      }
      const std::string& value = arguments[++i];
      char* end = nullptr;
      // errno is cleared so that an out-of-range number, which strtol reports through ERANGE, is
      // caught; 30 passes, while 30s, 0 and 86401 are refused.
      errno = 0;
      const long seconds = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || errno != 0 || seconds < 1 || seconds > 86400) {
        error = "--time-limit needs a whole number of seconds from 1 to 86400";
        return std::nullopt;
      }
      options.timeLimit = static_cast<int>(seconds);
    } else if (argument == "--limit-rate") {
      const std::optional<std::int64_t> rate = hasValue ? ParseByteRate(arguments[++i]) : std::nullopt;
      if (!rate) {
        error = "--limit-rate needs a rate in bytes a second, such as 500K, 2M or 100000";
        return std::nullopt;
      }
      options.limitRate = *rate;
    } else if (argument == "--proxy") {
      // kHost is preset so that --proxy with no value after it still has a problem text for the
      // message.
      ProxyProblem problem = ProxyProblem::kHost;
      const std::optional<ProxySetting> proxy = hasValue ? ParseProxyAddress(arguments[++i], &problem) : std::nullopt;
      if (!proxy) {
        error = std::string("--proxy needs SCHEME://[USER:PASSWORD@]HOST:PORT: ") + ProxyProblemText(problem);
        return std::nullopt;
      }
      options.proxy = *proxy;
    } else if (argument.size() > 1 && argument[0] == '-' && argument != "--") {
      error = "unknown option " + argument;
      return std::nullopt;
    } else {
      // -- makes only the next argument the address even when it begins with a dash, and later
      // arguments are still read as options; a trailing -- with nothing after it ends parsing.
      if (argument == "--") {
        if (!hasValue) break;
        ++i;
      }
      if (haveAddress) {
        error = "only one ADDRESS may be given";
        return std::nullopt;
      }
      options.address = arguments[i];
      haveAddress = true;
    }
  }
  options.json = options.format == LinksFormat::kJson;
  // --help needs no address; an address that was given but is empty is caught below with its own
  // message.
  if (!haveAddress && !options.help) {
    error = "no ADDRESS given";
    return std::nullopt;
  }
  // A token file is accepted only together with an explicit --service.
  if (!options.tokenFile.empty() && !options.serviceGiven) {
    error = "--token needs --service URL";
    return std::nullopt;
  }
  if (!options.cookieFile.empty() && !options.cookiesFromBrowser.empty()) {
    error = "give either --cookies or --cookies-from-browser, not both";
    return std::nullopt;
  }
  if (options.join && options.downloadDirectory.empty()) {
    error = "--join needs --download DIR";
    return std::nullopt;
  }
  // Checked after the loop so that an empty argument, alone or after --, is reported as empty
  // rather than missing: -- followed by an empty argument sets the address to it and haveAddress
  // to true.
  if (haveAddress && options.address.empty()) {
    error = "ADDRESS is empty";
    return std::nullopt;
  }
  return options;
}
