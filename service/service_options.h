// The command line of polvane-service.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/service_port.h"


// Printed for help; the defaults it names are written into the text, so they must be kept in step
// with the initialisers of ServiceOptions by hand.
inline constexpr const char* kServiceUsage =
    "usage: polvane-service [--listen HOST:PORT | --socket PATH] [--token FILE] [--allow-private-targets]\n"
    "                       [--extractor PATH] [--time-limit SECONDS] [--jobs N]\n"
    "                       [--no-update] [--update-source URL]\n"
    "       polvane-service --update-extractor [--allow-downgrade] [--update-source URL] | --version\n"
    "Answers GET /parse.php?flag=&format=&kw=ADDRESS with a page (GBK) that lists\n"
    "the direct links of the video at ADDRESS, found by the extractor (yt-dlp).\n"
    "A POST of the same address may carry a login and a proxy in its body\n"
    "(cookies=, browser=, proxy=); on TCP a login is taken only with --token.\n"
    "  --listen HOST:PORT   where to listen (default 127.0.0.1:47615); a host other\n"
    "                       than loopback needs --token\n"
    "  --socket PATH        listen on a Unix socket instead, for its folder's owner\n"
    "  --token FILE         answer only requests that carry the first line of FILE\n"
    "                       as \"Authorization: Bearer TOKEN\"\n"
    "  --allow-private-targets  on a TCP listener, also analyze pages on loopback and\n"
    "                       private, link-local or unique-local addresses (refused\n"
    "                       unless given; always allowed on a Unix socket)\n"
    "  --extractor PATH     the extractor to run (default: the newest of its own copy\n"
    "                       and the system's yt-dlp, searched on PATH)\n"
    "  --time-limit N       seconds one extraction may take before it is killed (default 45)\n"
    "  --jobs N             extractions run at once; further requests wait (default 2)\n"
    "  --no-update          never fetch a new copy of the extractor in the background\n"
    "                       (also when POLVANE_EXTRACTOR_UPDATES=off)\n"
    "  --update-source URL  where the extractor's release files, and deno's, are fetched from\n"
    "                       (default $POLVANE_UPDATE_SOURCE, else the project's https address)\n"
    "  --update-extractor   bring its own copy of the extractor up to date now, and its\n"
    "                       own deno when the extractor supports no JavaScript runtime\n"
    "                       of this machine, and end; prints the versions in use; a\n"
    "                       release older than its copy is refused unless\n"
    "                       --allow-downgrade is given\n"
    "  --version            name the extractor it runs and its version, and the\n"
    "                       JavaScript runtime it gives it, and end\n"
    "  --help               print this text\n"
    "Exit status: 0 after a clean stop (SIGTERM or SIGINT), 1 when the address cannot\n"
    "be listened on (or the update failed), 2 for a usage error.\n";

// Result of ParseServiceOptions; every field starts at the value used when its option is absent,
// so a caller can read any field without checking whether it was given.
struct ServiceOptions {
  // Loopback by default, which is why no --token is needed when --listen is not given.
  std::string host = "127.0.0.1";
  int port = kServicePort;
  std::string socketPath;           // not empty: a Unix socket instead of host:port
  std::string tokenFile;            // not empty: requests must carry its token
  bool allowPrivateTargets = false;
  // extractorGiven tells an explicit --extractor from this default, since the value alone may be
  // the same.
  std::string extractor = "yt-dlp";
  // Parsing accepts only 1 to 3600 seconds.
  int timeLimitSeconds = 45;
  // Parsing accepts only 1 to 64.
  int jobs = 2;
  // Set even when other options are present; the rest are still checked, so a bad argument
  // alongside --help is still an error.
  bool help = false;
  bool extractorGiven = false;  // --extractor was given
  bool noUpdate = false;        // --no-update
  std::string updateSource;     // --update-source; empty: the default
  // Cannot be set together with noUpdate; parsing refuses the pair.
  bool updateNow = false;       // --update-extractor
  // Parsing refuses it unless updateNow is also set.
  bool allowDowngrade = false;  // --allow-downgrade, with --update-extractor
  bool version = false;         // --version
};

// Reads the arguments (without the program name). Empty optional with `error`
// set on a usage error, which listening beyond loopback without --token is.
std::optional<ServiceOptions> ParseServiceOptions(const std::vector<std::string>& arguments,
                                                  std::string& error);
