// One extraction: the extractor run on a page address, its JSON read, each
// video's formats made into links (a stream as one link, see stream_links.h),
// and the answer page written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/netscape_cookies.h"
#include "service/answer_writer.h"
#include "service/playlist_source.h"

class WorkerPool;

struct ExtractionSettings {
  std::string extractor = "yt-dlp";  // program name or path
  int timeLimitSeconds = 45;         // for the extractor and the playlists together
  std::size_t maxOutputBytes = 32u << 20;
  AnswerBounds bounds;               // links and bytes of one answer
  // The version the extractor reported; when known, a failure's title names
  // it and says to update an outdated one.
  std::string extractorVersion;
  std::int64_t today = 0;  // days since 1970-01-01 for that judgement; 0: today
  std::string missing;     // what the machine lacks to run the extractor ("python3"), or empty
  std::vector<std::string> extraArguments;  // before the address's "--"
  bool noJsRuntime = false;  // it needs a JavaScript runtime and has none: failures say so
  // Warm workers that run the extractor (see worker_pool.h); null: a command
  // line for each extraction. Not owned.
  WorkerPool* workers = nullptr;
};

// What one extraction hands the extractor beside the address: the login and
// the proxy. Empty fields hand nothing.
struct ExtractionAccess {
  std::string cookieFile;  // --cookies FILE (the file is the caller's)
  std::string browser;     // --cookies-from-browser BROWSER[:PROFILE]
  std::string proxy;       // --proxy URL
  // A login was given: each row's Cookie line keeps only the cookies its
  // hosts may carry (see row_cookies.h); `cookies` are the login's own.
  bool login = false;
  std::vector<NetscapeCookie> cookies;
};

struct Extraction {
  std::string page;    // the answer page, GBK
  bool found = false;  // true when the page lists links
};

// The extractor's argument list for `utf8Address` (always after "--") and the
// quality `format` (a quality word or a selector, see quality_format.h; empty:
// the best picture with the best sound, else the best single file).
// `access` adds --cookies, --cookies-from-browser and --proxy before the "--".
std::vector<std::string> ExtractorArguments(const ExtractionSettings& settings, std::string_view utf8Address,
                                            std::string_view format, const ExtractionAccess& access = {});

// True when `format` may be handed to the extractor: empty, or at most 200
// bytes of letters, digits and + - * / , . : _ [ ] < > = ! ? ( ) ^ $ ~ |.
bool FormatAccepted(std::string_view format);

// Runs the extractor on the (already checked) address and makes the answer
// page. Every failure gives a page without links whose title says why in
// Chinese, followed by the extractor's own one-line error where there is one
// (a site that asks for a login gives kLoginNeededTitle alone); more links or
// bytes than the bounds allow are such a failure.
Extraction Extract(std::string_view utf8Address, std::string_view format, const ExtractionSettings& settings,
                   PlaylistSource& playlists, const ExtractionAccess& access = {});
