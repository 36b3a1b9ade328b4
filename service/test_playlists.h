// Test helper: playlists and manifests served from a table instead of the
// network, remembering what was asked.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/playlist_source.h"

class TablePlaylists : public PlaylistSource {
 public:
  std::map<std::string, std::string> pages;
  std::vector<std::string> asked;
  std::optional<std::string> Fetch(const std::string& url, const HeaderFields&, int) override {
    asked.push_back(url);
    const auto found = pages.find(url);
    if (found == pages.end()) return std::nullopt;
    return found->second;
  }
};
