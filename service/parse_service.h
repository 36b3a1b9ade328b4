// What the service answers to one request target: refusals, the cache, the
// limit on extractions at once, and the extraction itself.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "service/answer_cache.h"
#include "service/extraction.h"
#include "service/job_gate.h"
#include "service/target_check.h"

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
};

class ParseService {
 public:
  // `playlists` is not owned and must outlive the service.
  ParseService(ParseServiceSettings settings, PlaylistSource& playlists,
               AnswerCache::Now now = AnswerCache::Clock::now);

  // The answer page (GBK) for a request target "/parse.php?...&format=F&kw=K".
  // A refused address (a private one included, unless allowed) gives a page
  // without links whose title says why; no extractor runs for it. Safe to
  // call from many threads.
  std::string Answer(std::string_view target);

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
