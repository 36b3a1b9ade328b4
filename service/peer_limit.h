// How many connections one peer, and everyone together, may hold open.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

class PeerLimit {
 public:
  PeerLimit(std::size_t perPeer, std::size_t total) : perPeer_(perPeer), total_(total) {}

  // Counts one more connection of `peer`; false (nothing counted) when that
  // peer or everyone together is at the limit. Safe from any thread.
  bool TryAdd(const std::string& peer);
  // Counts one of `peer`'s connections as closed.
  void Remove(const std::string& peer);

  std::size_t open() const;
  std::size_t openOf(const std::string& peer) const;

 private:
  const std::size_t perPeer_;
  const std::size_t total_;
  mutable std::mutex mutex_;
  std::size_t open_ = 0;
  std::unordered_map<std::string, std::size_t> byPeer_;
};
