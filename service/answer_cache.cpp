#include "service/answer_cache.h"

AnswerCache::AnswerCache(std::size_t capacity, std::chrono::seconds lifetime, Now now)
    : capacity_(capacity), lifetime_(lifetime), now_(std::move(now)) {}

std::optional<std::string> AnswerCache::Find(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  if (now_() - found->second.stored >= lifetime_) {
    Erase(key);
    return std::nullopt;
  }
  return found->second.answer;
}

void AnswerCache::Store(const std::string& key, std::string answer) {
  if (capacity_ == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Erase(key);
  while (entries_.size() >= capacity_) Erase(oldestFirst_.front());
  oldestFirst_.push_back(key);
  entries_.emplace(key, Entry{std::move(answer), now_(), std::prev(oldestFirst_.end())});
}

std::size_t AnswerCache::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

void AnswerCache::Erase(const std::string& key) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return;
  oldestFirst_.erase(found->second.age);
  entries_.erase(found);
}
