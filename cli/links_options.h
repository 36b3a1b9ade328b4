// The command line of polvane-links.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "queue/proxy_setting.h"
#include "streams/stream_quality.h"

inline constexpr const char* kLinksUsage =
    "usage: polvane-links [--service http://HOST[:PORT] [--token FILE]] [--time-limit SECONDS]\n"
    "                     [--cookies FILE | --cookies-from-browser BROWSER[:PROFILE]]\n"
    "                     [--quality QUALITY] [--format FORMAT | --json] [--download DIR [--join]]\n"
    "                     [--limit-rate RATE] [--proxy URL] ADDRESS\n"
    "Asks the parsing service for ADDRESS and prints every download link found:\n"
    "one row a line as number, title and address separated by tabs, or in another\n"
    "format, in UTF-8. In a row, a backslash, tab, line feed or carriage return\n"
    "inside a field is written as \\\\, \\t, \\n or \\r. With --download it downloads\n"
    "every row into DIR instead and prints the path of each complete file; with\n"
    "--join it then joins the parts into one video and prints its path last.\n"
    "Exit status: 0 when links were found (and, with --download, every file\n"
    "arrived and, with --join, the parts were joined), 1 when not (or the rows\n"
    "could not be written), 2 for a usage error.\n"
    "  --service URL       ask this service (scheme, host and port) instead of the usual one\n"
    "  --token FILE        send the first line of FILE to that service as its token\n"
    "  --time-limit N      wait at most N seconds for the answer (default 60)\n"
    "  --quality QUALITY   best (the default: the best picture with the best sound),\n"
    "                      1080, 720, 480 (at most that many lines high) or audio\n"
    "  --format FORMAT     tsv (the default), json, urls (one address a line), aria2\n"
    "                      (an aria2c input file with each row's headers; streams are\n"
    "                      left out), m3u, ffconcat (an ffmpeg concat list), curl (a\n"
    "                      sh script) or ffmpeg (a bash script copying each video)\n"
    "  --json              the same as --format json: an array of {\"id\", \"title\", \"address\"}\n"
    "                      (and \"note\", what the row holds, where the service says it)\n"
    "  --download DIR      download every row into DIR (made when missing) with the\n"
    "                      headers the service gave, 4 connections at once\n"
    "  --join              after --download, join the parts by their container into\n"
    "                      one playable file named after the title (the parts stay)\n"
    "  --cookies FILE      sign in with the cookies of FILE, a Netscape cookie file (as\n"
    "                      browser exporters and yt-dlp write it); the service hands\n"
    "                      them to the extractor, and each row carries those of its host\n"
    "  --cookies-from-browser BROWSER[:PROFILE]\n"
    "                      let the extractor take the login from that browser: firefox,\n"
    "                      chrome, chromium, edge, brave, opera, vivaldi, safari, whale\n"
    "  --limit-rate RATE   download at most RATE bytes a second over all connections\n"
    "                      together: 500K, 2M (K and M are 1024 and 1024*1024) or bytes\n"
    "  --proxy URL         the analysis and the downloads go through this proxy:\n"
    "                      SCHEME://[USER:PASSWORD@]HOST:PORT, SCHEME http, https, socks5\n"
    "                      or socks5h; without it, http_proxy, https_proxy, all_proxy and\n"
    "                      no_proxy are read as curl reads them\n"
    "  --help              print this text\n";

// How the rows are printed.
enum class LinksFormat { kTsv, kJson, kUrls, kAria2, kM3u, kFfmpegConcat, kCurl, kFfmpeg };

struct LinksOptions {
  std::string address;            // the video page's address, as typed (UTF-8)
  std::string queryPrefix;        // the service's query address before the encoded address
  bool serviceGiven = false;      // false: the program's own service (kServiceQueryPrefix)
  std::string tokenFile;          // not empty: the file holding the given service's token
  std::optional<int> timeLimit;   // seconds
  StreamQuality quality = StreamQuality::kBest;  // asked of the service as its format= word
  LinksFormat format = LinksFormat::kTsv;
  bool json = false;              // format is kJson
  std::string downloadDirectory;  // empty: print, do not download
  bool join = false;              // join the downloaded parts into one video
  std::string cookieFile;         // --cookies: a Netscape cookie file; empty: none
  std::string cookiesFromBrowser;  // --cookies-from-browser BROWSER[:PROFILE]; empty: none
  bool help = false;
  // --limit-rate and --proxy: the downloads' one speed limit, over all their
  // connections, in bytes per second (0: none), and the proxy that the
  // analysis and the downloads go through (the environment's when not given).
  std::int64_t limitRate = 0;
  ProxySetting proxy;
};

// Reads the arguments (without the program name). Empty optional with `error`
// set on a usage error.
std::optional<LinksOptions> ParseLinksOptions(const std::vector<std::string>& arguments,
                                              std::string& error);
