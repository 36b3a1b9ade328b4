// Recent answers, kept a short while: direct links expire.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

class AnswerCache {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  // Keeps at most `capacity` answers, each for `lifetime`; `now` tells the
  // time (the steady clock unless a test gives another).
  AnswerCache(std::size_t capacity, std::chrono::seconds lifetime, Now now = Clock::now);

  // The answer stored under `key` when it is younger than the lifetime.
  std::optional<std::string> Find(const std::string& key);

  // Stores `answer` under `key`, replacing an older one; the oldest answer
  // makes room when the cache is full.
  void Store(const std::string& key, std::string answer);

  std::size_t size() const;

 private:
  struct Entry {
    std::string answer;
    Clock::time_point stored;
    std::list<std::string>::iterator age;
  };

  void Erase(const std::string& key);

  const std::size_t capacity_;
  const std::chrono::seconds lifetime_;
  const Now now_;
  mutable std::mutex mutex_;
  std::list<std::string> oldestFirst_;
  std::unordered_map<std::string, Entry> entries_;
};
