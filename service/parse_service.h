// What the service answers to one request target: refusals, the cache, the
// limit on extractions at once, and the extraction itself.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "analysis/access_body.h"
#include "service/answer_cache.h"
#include "service/extraction.h"
#include "service/job_gate.h"
#include "service/target_check.h"

class CookieFolder;
class ExtractorSelection;

struct ParseServiceSettings {
  ExtractionSettings extraction;
  // Chooses the extractor for each extraction (its program, version and
  // what is missing replace those in `extraction`); null: `extraction` as it
  // stands. Not owned.
  ExtractorSelection* extractors = nullptr;
  int jobs = 2;                                      // extractions at once
  std::size_t cacheCapacity = 64;                    // answers kept
  std::chrono::seconds cacheLifetime{180};           // how long an answer is reused
  std::size_t cacheAnswerLimit = std::size_t{1} << 20;  // bytes; a larger answer is never kept
  // False: page and playlist addresses on this machine or in private
  // networks (see target_check.h) are refused, as a service that others
  // reach must. `resolve` looks their hosts up.
  bool allowPrivateTargets = false;
  HostResolver resolve = ResolveHost;
  // Where the cookies of an analysis with a login are written for the
  // extractor; null: such analyses are answered with a failure. Not owned.
  CookieFolder* cookies = nullptr;
};

class ParseService {
 public:
  // `playlists` is not owned and must outlive the service.
  ParseService(ParseServiceSettings settings, PlaylistSource& playlists,
               AnswerCache::Now now = AnswerCache::Clock::now);

  // The answer page (GBK) for a request target "/parse.php?...&format=F&kw=K".
  // A refused address (a private one included, unless allowed) gives a page
  // without links whose title says why; no extractor runs for it. `access`
  // is the login and proxy the request carried: a cookie file that is not
  // one, an unknown browser, a proxy of another scheme (or, unless private
  // targets are allowed, on a private address) are refused the same way.
  // An answer is reused only for the same address, format and access. Safe
  // to call from many threads.
  std::string Answer(std::string_view target, const CarriedAccess& access = {});

  // Extractions running right now.
  int running() const { return gate_.busy(); }
  // Extractions waiting for their turn right now.
  int waiting() const { return gate_.waiting(); }

 private:
  class CheckedPlaylists;

  ParseServiceSettings settings_;
  std::unique_ptr<PlaylistSource> checkedPlaylists_;
  PlaylistSource& playlists_;
  JobGate gate_;
  AnswerCache cache_;
};
