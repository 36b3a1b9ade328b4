/*
 * Parses the service's command line in one pass: flags without a value set booleans, flags with a
 * value consume the next argument and check it, and rules across options run only after every
 * argument is seen, so their order does not matter. Any problem returns nullopt with a one-line
 * message in `error`. On success, anything not given keeps the defaults of ServiceOptions.
 */
#include "service/service_options.h"

#include <cerrno>
#include <cstdlib>

#include "service/request_policy.h"

namespace {

// The whole of `text` as a number from `low` to `high`, or nothing.
std::optional<int> WholeNumber(const std::string& text, long low, long high) {
  // strtol would itself accept a sign or leading space, so "+80", "-1" and " 80" are refused here
  // rather than read as numbers.
  if (text.empty() || text[0] == '+' || text[0] == '-' || text[0] == ' ') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // `end` must reach the terminator, so "80x" fails; errno catches a value beyond long; "65536"
  // against a high of 65535 fails the range.
  if (*end != '\0' || errno != 0 || value < low || value > high) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::optional<ServiceOptions> ParseServiceOptions(const std::vector<std::string>& arguments,
                                                  std::string& error) {
  ServiceOptions options;
  bool listenGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (argument == "--help" || argument == "-h") {
      options.help = true;
      continue;
    }
    if (argument == "--allow-private-targets") {
      options.allowPrivateTargets = true;
      continue;
    }
    if (argument == "--allow-downgrade") {
      options.allowDowngrade = true;
      continue;
    }
    // The nested conditional picks which of the three booleans to set.
    if (argument == "--no-update" || argument == "--update-extractor" || argument == "--version") {
      (argument == "--no-update" ? options.noUpdate : argument == "--version" ? options.version : options.updateNow) =
          true;
      continue;
    }
    // Names are matched whole, so a value joined by "=", as in "--jobs=2", is reported as an
    // unknown argument.
    if (argument != "--listen" && argument != "--extractor" && argument != "--time-limit" &&
        argument != "--jobs" && argument != "--socket" && argument != "--token" && argument != "--update-source") {
      error = "unknown argument " + argument;
      return std::nullopt;
    }
    if (!hasValue) {
      error = argument + " needs a value";
      return std::nullopt;
    }
    // ++i consumes the value so the loop does not read it as an argument; a value that begins with
    // "--" is still taken as the value.
    const std::string& value = arguments[++i];
    if (argument == "--listen") {
      // rfind keeps colons in the host: "::1:8080" gives host "::1" and port 8080, while ":8080"
      // (colon at 0) is refused for lacking a host.
      const std::size_t colon = value.rfind(':');
      const std::optional<int> port =
          colon == std::string::npos ? std::nullopt : WholeNumber(value.substr(colon + 1), 1, 65535);
      if (colon == 0 || !port) {
        error = "--listen needs HOST:PORT with a port from 1 to 65535";
        return std::nullopt;
      }
      options.host = value.substr(0, colon);
      options.port = *port;
      listenGiven = true;
    } else if (argument == "--socket" || argument == "--token") {
      if (value.empty()) {
        error = argument + " needs a file";
        return std::nullopt;
      }
      (argument == "--socket" ? options.socketPath : options.tokenFile) = value;
    } else if (argument == "--extractor") {
      if (value.empty()) {
        error = "--extractor needs a program";
        return std::nullopt;
      }
      options.extractor = value;
      options.extractorGiven = true;
    } else if (argument == "--update-source") {
      // rfind with position 0 only matches at the start, so this is a prefix test.
      if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
        error = "--update-source needs an http:// or https:// address";
        return std::nullopt;
      }
      options.updateSource = value;
    } else if (argument == "--time-limit") {
      const std::optional<int> seconds = WholeNumber(value, 1, 3600);
      if (!seconds) {
        error = "--time-limit needs a whole number of seconds from 1 to 3600";
        return std::nullopt;
      }
      options.timeLimitSeconds = *seconds;
    } else {
      const std::optional<int> jobs = WholeNumber(value, 1, 64);
      if (!jobs) {
        error = "--jobs needs a whole number from 1 to 64";
        return std::nullopt;
      }
      options.jobs = *jobs;
    }
  }
  if (options.noUpdate && options.updateNow) {
    error = "--no-update and --update-extractor contradict each other";
    return std::nullopt;
  }
  if (options.allowDowngrade && !options.updateNow) {
    error = "--allow-downgrade goes with --update-extractor";
    return std::nullopt;
  }
  if (listenGiven && !options.socketPath.empty()) {
    error = "--listen and --socket exclude each other";
    return std::nullopt;
  }
  if (options.socketPath.empty() && options.tokenFile.empty() && !IsLoopbackHost(options.host)) {
    error = "listening on " + options.host + " needs --token FILE, so that only those given the token use it";
    return std::nullopt;
  }
  return options;
}
