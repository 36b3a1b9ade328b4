/*
 * Tests JobGate's limit with a blocked third thread and a 16-thread load. Tests AnswerCache's
 * lifetime and size limit with a clock the test moves by hand.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "service/answer_cache.h"
#include "service/job_gate.h"

namespace {

TEST(JobGate, LetsAtMostNJobsInAndTheOthersWait) {
  JobGate gate(2);
  auto first = std::make_unique<JobGate::Slot>(gate);
  JobGate::Slot second(gate);
  EXPECT_EQ(gate.busy(), 2);
  std::atomic<bool> thirdIn{false};
  std::thread third([&] {
    JobGate::Slot slot(gate);
    thirdIn = true;
  });
  EXPECT_FALSE(thirdIn.load());  // it cannot be in while both slots are held
  // Freeing the first slot lets the third thread in. After that thread ends, only `second` is
  // still busy.
  first.reset();
  third.join();
  EXPECT_TRUE(thirdIn.load());
  EXPECT_EQ(gate.busy(), 1);
}

TEST(JobGate, NeverHasMoreThanNBusyUnderLoad) {
  JobGate gate(3);
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        JobGate::Slot slot(gate);
        const int now = ++inside;
        int seen = most.load();
        // Raises `most` to `now` unless another thread has already recorded a higher count.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::yield();
        --inside;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // 16 threads of 200 rounds each never put more than 3 inside at once.
  EXPECT_LE(most.load(), 3);
  EXPECT_EQ(gate.busy(), 0);
}

TEST(AnswerCache, KeepsAnswersForTheirLifetimeOnly) {
  AnswerCache::Clock::time_point now{};
  // The clock function returns `now`, so time passes only when the test adds to it.
  AnswerCache cache(4, std::chrono::seconds(120), [&] { return now; });
  EXPECT_FALSE(cache.Find("a"));
  cache.Store("a", "page a");
  now += std::chrono::seconds(119);
  EXPECT_EQ(cache.Find("a"), "page a");
  now += std::chrono::seconds(1);
  // At exactly 120 s the answer counts as expired.
  EXPECT_FALSE(cache.Find("a"));
  EXPECT_EQ(cache.size(), 0u);
}

TEST(AnswerCache, DropsTheOldestWhenFull) {
  AnswerCache::Clock::time_point now{};
  AnswerCache cache(2, std::chrono::seconds(120), [&] { return now; });
  cache.Store("a", "1");
  cache.Store("b", "2");
  cache.Store("a", "3");  // replaces, and is now the youngest
  cache.Store("c", "4");
  EXPECT_EQ(cache.size(), 2u);
  // With room for two, storing c pushes out b, which is the oldest once a has been stored again.
  EXPECT_FALSE(cache.Find("b"));
  EXPECT_EQ(cache.Find("a"), "3");
  EXPECT_EQ(cache.Find("c"), "4");
}

}  // namespace
