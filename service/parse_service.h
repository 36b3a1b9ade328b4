// What the service answers to one request target: refusals, the cache, the
// limit on extractions at once, and the extraction itself.
#pragma once

#include <string>
#include <string_view>

#include "service/answer_cache.h"
#include "service/extraction.h"
#include "service/job_gate.h"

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
};

class ParseService {
 public:
  // `playlists` is not owned and must outlive the service.
  ParseService(ParseServiceSettings settings, PlaylistSource& playlists,
               AnswerCache::Now now = AnswerCache::Clock::now);

  // The answer page (GBK) for a request target "/parse.php?...&format=F&kw=K".
  // A refused address gives a page without links whose title says why; no
  // extractor runs for it. Safe to call from many threads.
  std::string Answer(std::string_view target);

  // Extractions running right now.
  int running() const { return gate_.busy(); }

 private:
  ParseServiceSettings settings_;
  PlaylistSource& playlists_;
  JobGate gate_;
  AnswerCache cache_;
};
