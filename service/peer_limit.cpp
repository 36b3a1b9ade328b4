/*
 * Counts open connections per peer and in total under one mutex, so each check and count in TryAdd
 * happens at once; byPeer_ keeps only peers with at least one counted connection.
 */
#include "service/peer_limit.h"

bool PeerLimit::TryAdd(const std::string& peer) {
  std::lock_guard<std::mutex> lock(mutex_);
  // operator[] creates a zero entry for a new peer, so a refused first attempt must erase it.
  std::size_t& mine = byPeer_[peer];
  if (open_ >= total_ || mine >= perPeer_) {
    if (mine == 0) byPeer_.erase(peer);
    return false;
  }
  ++mine;
  ++open_;
  return true;
}

void PeerLimit::Remove(const std::string& peer) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = byPeer_.find(peer);
  // A peer never counted leaves open_ untouched.
  if (found == byPeer_.end()) return;
  if (--found->second == 0) byPeer_.erase(found);
  --open_;
}

std::size_t PeerLimit::open() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

std::size_t PeerLimit::openOf(const std::string& peer) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = byPeer_.find(peer);
  return found == byPeer_.end() ? 0 : found->second;
}
