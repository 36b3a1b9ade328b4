// Where the service fetches HLS playlists and DASH manifests from.
#pragma once

#include <memory>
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
  // A source whose fetches go through `proxy` (a whole proxy address, see
  // access_check.h), for one analysis; null when this one cannot use a
  // proxy (a stand-in), which is then used as it is.
  virtual std::unique_ptr<PlaylistSource> ThroughProxy(const std::string& /*proxy*/) { return nullptr; }
};

// Fetches through the program's fetch code, one request at a time.
class FetchPlaylistSource : public PlaylistSource {
 public:
  // `mayConnect`, when given, is asked before every connection a fetch
  // opens (see connect_check.h); a refused one gives nothing.
  // `proxy`, when given, is the proxy address every fetch goes through, or
  // kDirectProxy (analysis_access.h) for none; without it the environment's
  // proxy variables decide, as curl reads them.
  explicit FetchPlaylistSource(ConnectCheck mayConnect = {}, std::string proxy = {})
      : mayConnect_(std::move(mayConnect)), proxy_(std::move(proxy)) {}
  std::optional<std::string> Fetch(const std::string& url,
                                   const HeaderFields& headers,
                                   int timeLimitSeconds) override;
  std::unique_ptr<PlaylistSource> ThroughProxy(const std::string& proxy) override {
    return std::make_unique<FetchPlaylistSource>(mayConnect_, proxy);
  }

 private:
  ConnectCheck mayConnect_;
  std::string proxy_;
};
