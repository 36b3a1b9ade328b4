/*
 * Checks MergeTask, which runs a merge on a thread of its own. Wait returns the result, Permille
 * reports progress out of 1000, and both Cancel and destroying the task stop a running merge
 * without leaving files. The cancelling tests hold the first piece back through FaultyDisk's
 * beforePiece hook, so they act while the merge is known to be under way.
 */
#include "merge/merge_task.h"

#include <gtest/gtest.h>

#include <thread>

#include "merge/faulty_disk.h"
#include "merge/test_gate.h"
#include "testing/test_folder.h"

namespace {

TEST(MergeTask, MergesOnItsOwnThread) {
  TestFolder folder;
  const Path output = folder.In("out");
  MergeTask task({folder.Put("a", "12"), folder.Put("b", "345")}, output);
  const MergeResult result = task.Wait();
  EXPECT_TRUE(task.Finished());
  EXPECT_EQ(result.status, MergeStatus::kMerged);
  // "12" and "345" make five bytes done out of five, so progress reads 1000.
  EXPECT_EQ(task.Permille(), 1000);
  EXPECT_EQ(Content(output), "12345");
}

TEST(MergeTask, EmptyListFinishesAtAThousand) {
  TestFolder folder;
  MergeTask task({}, folder.In("out"));
  EXPECT_EQ(task.Wait().status, MergeStatus::kMerged);
  // An empty list counts as complete, so Permille reads 1000 although there were no bytes to copy.
  EXPECT_EQ(task.Permille(), 1000);
  EXPECT_EQ(Content(folder.In("out")), "");
}

TEST(MergeTask, CancelWhileRunningLeavesNothing) {
  TestFolder folder;
  folder.Put("out", "earlier");
  Gate gate;
  FaultyDisk disk;
  disk.beforePiece = [&] { gate.Wait(); };
  MergeTask task({folder.Put("a", "12")}, folder.In("out"), disk);
  // Returns once the merge thread is blocked in beforePiece, so the checks below see a task that
  // has started but copied nothing.
  gate.WaitUntilSomeoneWaits();
  EXPECT_FALSE(task.Finished());
  EXPECT_EQ(task.Permille(), 0);
  task.Cancel();
  // Cancel comes before the gate opens, so the request is already set when the piece is let
  // through.
  gate.Open();
  EXPECT_EQ(task.Wait().status, MergeStatus::kCancelled);
  EXPECT_EQ(Content(folder.In("out")), "earlier");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a", "out"}));
}

TEST(MergeTask, EndingTheTaskCancelsIt) {
  TestFolder folder;
  // Atomic because the merge thread reads it while the test thread stores it.
  std::atomic<MergeTask*> running{nullptr};
  FaultyDisk disk;
  // The first piece waits until the task is asked to stop.
  disk.beforePiece = [&] {
    while (running.load() == nullptr || !running.load()->CancelRequested()) std::this_thread::yield();
  };
  {
    MergeTask task({folder.Put("a", "12")}, folder.In("out"), disk);
    // Leaving the scope destroys the task, and the hook's loop only ends once destruction has
    // requested cancellation; otherwise the test would never finish.
    running.store(&task);
  }
  // After destruction only the input is left: the cancelled merge's output was gone by the time of
  // this check.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a"}));
}

}  // namespace
