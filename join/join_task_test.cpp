/*
 * Tests the threaded join: a completed run reports kJoined with full progress, a failing run
 * returns its failure as the result, and a cancel while the join is held mid-write leaves only the
 * parts.
 */
#include "join/join_task.h"

#include <gtest/gtest.h>

#include "join/join_test_tools.h"
#include "merge/test_gate.h"
#include "testing/test_folder.h"

namespace {

TEST(JoinTask, JoinsOnItsOwnThread) {
  TestFolder folder;
  const std::vector<std::string> codecs = {"-c:v", "libx264", "-c:a", "aac"};
  ASSERT_TRUE(MakePart(folder.In("1.flv"), 1, "160x120", codecs));
  ASSERT_TRUE(MakePart(folder.In("2.flv"), 1, "160x120", codecs));
  JoinTask task({folder.In("1.flv"), folder.In("2.flv")}, folder.In("out.flv"));
  const JoinResult result = task.Wait();
  EXPECT_TRUE(task.Finished());
  EXPECT_EQ(result.status, JoinStatus::kJoined);
  EXPECT_EQ(task.Permille(), 1000);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"1.flv", "2.flv", "out.flv"}));
}

TEST(JoinTask, AFailureIsItsResult) {
  TestFolder folder;
  // An empty file is refused and named in the result, and no output appears beside it.
  JoinTask task({folder.Put("a.mp4", "")}, folder.In("out.mp4"));
  const JoinResult result = task.Wait();
  EXPECT_EQ(result.status, JoinStatus::kRefused);
  EXPECT_EQ(result.file, folder.In("a.mp4"));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"a.mp4"});
}

TEST(JoinTask, CancelWhileWritingLeavesNothing) {
  TestFolder folder;
  const std::vector<std::string> codecs = {"-c:v", "libx264", "-c:a", "aac"};
  ASSERT_TRUE(MakePart(folder.In("1.mkv"), 1, "160x120", codecs));
  ASSERT_TRUE(MakePart(folder.In("2.mkv"), 1, "160x120", codecs));
  Gate gate;
  std::atomic<bool> held{false};
  // The first packet written holds the join until the test lets it go.
  JoinTask task({folder.In("1.mkv"), folder.In("2.mkv")}, folder.In("out.mkv"), [&](std::int64_t) {
    // exchange makes only the first packet's callback block at the gate; later callbacks pass
    // straight through.
    if (!held.exchange(true)) gate.Wait();
  });
  // Once the joining thread waits at the gate, the join is known to be midway, so progress lies
  // strictly between 0 and 1000.
  gate.WaitUntilSomeoneWaits();
  EXPECT_FALSE(task.Finished());
  EXPECT_GT(task.Permille(), 0);
  EXPECT_LT(task.Permille(), 1000);
  // The cancel flag is set before the gate opens, so the join sees it when it goes on after the
  // held packet.
  task.Cancel();
  gate.Open();
  const JoinResult result = task.Wait();
  EXPECT_EQ(result.status, JoinStatus::kCancelled);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"1.mkv", "2.mkv"}));
}

}  // namespace
