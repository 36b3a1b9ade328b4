// Where the service fetches HLS playlists and DASH manifests from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/link_headers.h"
#include "fetch/connect_check.h"

class PlaylistSource {
 public:
  virtual ~PlaylistSource() = default;
  // The body at `url`, requested with the header lines `headers`; nothing
  // when no answer came within `timeLimitSeconds`. Called from any thread.
  virtual std::optional<std::string> Fetch(const std::string& url,
                                           const HeaderFields& headers,
                                           int timeLimitSeconds) = 0;
};

// Fetches through the program's fetch code, one request at a time.
class FetchPlaylistSource : public PlaylistSource {
 public:
  // `mayConnect`, when given, is asked before every connection a fetch
  // opens (see connect_check.h); a refused one gives nothing.
  explicit FetchPlaylistSource(ConnectCheck mayConnect = {}) : mayConnect_(std::move(mayConnect)) {}
  std::optional<std::string> Fetch(const std::string& url,
                                   const HeaderFields& headers,
                                   int timeLimitSeconds) override;

 private:
  ConnectCheck mayConnect_;
};
