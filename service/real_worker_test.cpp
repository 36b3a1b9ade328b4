// Warm workers with the real extractor (Debian's yt-dlp) against pages
// served on loopback: a worker answers exactly what `yt-dlp -J` prints for
// the same arguments, and the service answers through its workers.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "analysis/address_rows.h"
#include "extractor/worker_pool.h"
#include "service/extraction.h"
#include "service/parse_service.h"
#include "service/test_media_site.h"
#include "testing/wait_for.h"

namespace {

using Json = nlohmann::json;

// The answer with what differs between two runs of the same extractor put
// aside: the time of the extraction, and the browser name each process
// draws once when it starts.
Json Comparable(const std::string& output) {
  Json answer = Json::parse(output, nullptr, false);
  // A std::function lets the lambda call itself on each nested object and array.
  std::function<void(Json&)> drop = [&](Json& value) {
    if (value.is_object()) {
      // Removing a key that is absent changes nothing, so every object can be treated alike.
      value.erase("epoch");
      for (auto& [key, inner] : value.items()) {
        // User-Agent is removed only inside http_headers objects, never from other levels of the
        // answer.
        if (key == "http_headers" && inner.is_object()) inner.erase("User-Agent");
        drop(inner);
      }
    } else if (value.is_array()) {
      for (Json& inner : value) drop(inner);
    }
  };
  drop(answer);
  return answer;
}

WorkerPoolSettings RealPoolSettings() {
  WorkerPoolSettings settings;
  // A single worker, with no log, so every warm run below goes through the same process.
  settings.workers = 1;
  settings.workerProgram = POLVANE_WORKER_PROGRAM;
  settings.log = nullptr;
  return settings;
}

class RealWorker : public testing::Test {
 protected:
  static void SetUpTestSuite() { site_ = new MediaSite(); }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(site_->ready()) << site_->error(); }

  static MediaSite* site_;
};

MediaSite* RealWorker::site_ = nullptr;

TEST_F(RealWorker, AnswersWhatTheCommandLinePrints) {
  struct Row {
    const char* name;
    std::string path;
    std::string format;
  };
  const Row rows[] = {
      {"a page with a video tag", MediaSite::kVideoPage, ""},
      {"a direct address", MediaSite::kClip, "worst"},
      {"an HLS stream", MediaSite::kPlaylist, ""},
      {"a page without media", MediaSite::kEmptyPage, ""},
  };
  WorkerPool pool(RealPoolSettings());
  pool.Warm("yt-dlp");
  // Starting a worker can take long, so the test waits up to 120 seconds for it to be ready.
  ASSERT_TRUE(WaitFor([&] { return pool.counts().ready == 1; }, std::chrono::seconds(120)));
  ExtractionSettings settings;
  settings.timeLimitSeconds = 60;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The warm and the cold run get identical arguments, so any difference comes from how they
    // run.
    const std::vector<std::string> arguments = ExtractorArguments(settings, site_->base() + row.path, row.format);
    const RunLimits limits{60000, settings.maxOutputBytes};
    const RunResult warm = pool.Run(arguments, limits);
    const RunResult cold = RunExtractor(arguments, limits);
    ASSERT_EQ(warm.status, RunStatus::kExited);
    ASSERT_EQ(cold.status, RunStatus::kExited);
    EXPECT_EQ(warm.exitCode, cold.exitCode);
    EXPECT_EQ(warm.lastErrorLine, cold.lastErrorLine);
    // Comparing after Comparable lets the epoch and the per-process browser name differ while all
    // else must match.
    EXPECT_EQ(Comparable(warm.output), Comparable(cold.output));
    EXPECT_FALSE(Comparable(warm.output).is_discarded()) << warm.output;
  }
  // Each of the four rows was answered by the warm worker, and none went through a command line.
  EXPECT_EQ(pool.counts().warmAnswers, 4);
  EXPECT_EQ(pool.counts().commandLines, 0);
}

TEST_F(RealWorker, TheServiceAnswersThroughItsWorkers) {
  WorkerPool pool(RealPoolSettings());
  pool.Warm("yt-dlp");
  ASSERT_TRUE(WaitFor([&] { return pool.counts().ready == 1; }, std::chrono::seconds(120)));
  ParseServiceSettings settings;
  settings.extraction.timeLimitSeconds = 60;
  // The service reaches the pool through this pointer; the pool must outlive the service.
  settings.extraction.workers = &pool;
  settings.allowPrivateTargets = true;
  FetchPlaylistSource playlists;
  ParseService service(settings, playlists);
  // The page address goes into kw unencoded, which QueryValue keeps as plain bytes.
  const PageRows rows = ExtractRows(service.Answer("/parse.php?flag=&format=&kw=" + site_->base() + MediaSite::kVideoPage));
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.rows[0].address, site_->base() + MediaSite::kClip);
  // Exactly one warm answer shows that the service's extraction went through the worker.
  EXPECT_EQ(pool.counts().warmAnswers, 1);
}

}  // namespace
