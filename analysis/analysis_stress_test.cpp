// A thousand analyses in one process against a loopback service that answers,
// resets or never answers: the process ends as it started, with no thread,
// descriptor or memory left behind.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "analysis/answer_page.h"
#include "analysis/test_answer_page.h"
#include "fetch/fetch_page.h"
#include "fetch/test_http_server.h"
#include "fetch/worker_threads.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

using Reply = TestHttpServer::Reply;

int Entries(const char* folder) {
  DIR* directory = ::opendir(folder);
  if (directory == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(directory)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(directory);
  return count - 1;  // the directory's own descriptor, for /proc/self/fd
}

long ResidentKiB() {
  long pages = 0;
  long resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
  std::fclose(statm);
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct Usage {
  int threads;
  int descriptors;
  long residentKiB;
};

Usage Now() { return {Entries("/proc/self/task") + 1, Entries("/proc/self/fd"), ResidentKiB()}; }

// The usage once every worker given up on, and the server's side of every
// connection, has ended (within moments of the last call), or after 10 s.
Usage Settled(const Usage& baseline) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  Usage now = Now();
  while ((RunningFetchWorkers() != 0 || now.threads > baseline.threads || now.descriptors > baseline.descriptors) &&
         std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    now = Now();
  }
  return now;
}

// The service's answers: a page with two links, a reset connection, or none.
Reply Service(const TestHttpServer::Request& request) {
  const std::string& target = request.target;
  // The encoded address ends in "%72" ("r") to be reset, "%73" ("s") to get no answer.
  if (target.ends_with("%72")) return {"HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n", 10, Reply::End::kReset};
  if (target.ends_with("%73")) return {"", 0, Reply::End::kHold};
  static const std::string page = PlainAnswerPage("t", {"http://a/1", "http://a/2"});
  return {HttpAnswer(200, "OK", "", page)};
}

TEST(AnalysisStress, AThousandAnalysesLeaveNothingBehind) {
  TestHttpServer service(Service);
  ASSERT_NE(service.port(), 0);
  const std::string prefix = service.base() + "/parse.php?flag=&format=&kw=";

  // Warm up: the client's one-time set-up is not a leak.
  for (int i = 0; i < 50; ++i) FetchAnswerPage("http://v/" + std::to_string(i), prefix);
  const Usage before = Settled(Usage{2, 0, 0});

  int answered = 0;
  int failed = 0;
  int timedOut = 0;
  long halfwayKiB = 0;
  for (int i = 0; i < 1000; ++i) {
    if (i == 500) halfwayKiB = Settled(before).residentKiB;
    std::string address = "http://v/" + std::to_string(i);
    std::optional<int> limit;
    switch (i % 6) {
      case 1: address += "r"; break;
      // Given up on at once, while the worker is still connecting or waiting;
      // a few wait out a whole second.
      case 3: address += "s"; limit = i % 200 == 3 ? 1 : 0; break;
      case 5: limit = 0; break;
      default: break;
    }
    const Text page = FetchAnswerPage(address, prefix, limit);
    if (page == kFetchTimeoutMessage) {
      ++timedOut;
    } else if (ExtractRows(page).rows.size() == 2) {
      ++answered;
    } else {
      ++failed;
    }
  }
  const Usage after = Settled(before);
  std::printf("analyses: %d answered, %d failed, %d timed out\n", answered, failed, timedOut);
  std::printf("threads %d -> %d, descriptors %d -> %d, resident %ld KiB -> %ld KiB (after 500: %ld KiB)\n",
              before.threads, after.threads, before.descriptors, after.descriptors, before.residentKiB,
              after.residentKiB, halfwayKiB);
  EXPECT_GE(timedOut, 333);
  EXPECT_GE(failed, 1000 / 6);
  EXPECT_GE(answered, 1000 / 3);
  EXPECT_EQ(after.threads, before.threads);
  EXPECT_EQ(after.descriptors, before.descriptors);
  // The allocator's arenas for the workers' threads fill during the first
  // analyses; after that, memory stays where it is. Under AddressSanitizer
  // freed memory is held back on purpose, so there the leak checker speaks
  // for memory instead.
  if (!kAddressSanitizer) {
    EXPECT_LT(after.residentKiB - before.residentKiB, 8 * 1024);
    EXPECT_LT(after.residentKiB - halfwayKiB, 2 * 1024);
  }
}

}  // namespace
