/*
 * Tests QueueRuns against a local FileServer that can drop or hold a connection, each test in a
 * fresh folder. Each test drives the queue as the window does: Add, then Poll in a loop until
 * Progress reports finished. It then checks item states, files on disk and the server's request
 * counts. The cases are a failed item retried from its partial file, a new speed limit for a
 * working run, items that join mid-run, a second run after the first ended, and a pause set before
 * any run starts.
 */
#include "app/queue_window/queue_runs.h"

#include <gtest/gtest.h>

#include "queue/test_file_server.h"
#include "queue/test_queue_options.h"
#include "testing/test_folder.h"
#include "testing/wait_for_events.h"

namespace {

// Options under which a broken connection fails its item at once.
QueueOptions OneTryOptions() {
  QueueOptions options = QuickQueueOptions();
  // One try and one range per item, so a single dropped connection ends the item as kFailed within
  // the run.
  options.tries = 1;
  options.rangesPerItem = 1;
  return options;
}

// Polls until the queue has ended.
bool PollUntilEnded(QueueRuns& runs) {
  return WaitFor([&] {
    // Only Poll advances the queue; Progress alone never starts or ends a run.
    runs.Poll();
    return runs.Progress().finished;
  });
}

TEST(QueueRuns, ARetriedItemGoesOnFromWhatArrived) {
  FileServer server;
  ServedFile broken{DistinctBytes(300000)};
  // The server drops the connection once, after 120000 of the 300000 bytes, which fails the item
  // under one-try options.
  broken.drops = 1;
  broken.dropAfter = 120000;
  const Path folder = FreshDirectory("queue-runs");
  QueueRuns runs(OneTryOptions());
  runs.Add({{server.Add("/a.mp4", broken), "", folder + "a.mp4"}});
  ASSERT_TRUE(PollUntilEnded(runs));
  ASSERT_EQ(runs.Progress().items[0].state, ItemState::kFailed);
  // The failed item leaves no finished file, only its ranges file, which the retried run goes on
  // from.
  EXPECT_FALSE(FileExists(folder + "a.mp4"));
  EXPECT_TRUE(FileExists(folder + "a.mp4.part.ranges"));
  // Index 1 is past the only entry, so CanRetry answers false instead of reading out of range.
  EXPECT_FALSE(runs.CanRetry(1));

  ASSERT_TRUE(runs.CanRetry(0));
  ASSERT_TRUE(runs.Retry(0));
  EXPECT_FALSE(runs.CanRetry(0)) << "it waits now";
  EXPECT_EQ(runs.Progress().items[0].state, ItemState::kWaiting);
  EXPECT_FALSE(runs.Progress().finished);
  ASSERT_TRUE(PollUntilEnded(runs));
  const ItemProgress item = runs.Progress().items[0];
  EXPECT_EQ(item.state, ItemState::kDone);
  EXPECT_EQ(item.path, folder + "a.mp4");
  EXPECT_TRUE(Content(folder + "a.mp4") == server.Content("/a.mp4"));
  // One request per run, both for ranges; the body bytes stay under 300000 + 120000, so the first
  // 120000 bytes were not sent again.
  EXPECT_EQ(server.RequestCount("/a.mp4"), 2);
  EXPECT_EQ(server.RangeRequestCount("/a.mp4"), 2) << "the second asks for the rest only";
  EXPECT_LT(server.BodyBytes(), 300000u + 120000u) << "what arrived is not fetched again";
  // kDone is not a stopped state, so Retry refuses and returns false.
  EXPECT_FALSE(runs.Retry(0)) << "a finished item is not retried";
}

TEST(QueueRuns, NewOptionsChangeTheWorkingRunsSpeedLimit) {
  // At 2 KiB/s the MiB would take minutes; once the limit is lifted by new
  // options, the working run finishes it.
  FileServer server;
  const Path folder = FreshDirectory("queue-runs");
  QueueOptions limited = QuickQueueOptions();
  // 2 << 10 is 2048 bytes per second; an hour's stall limit keeps the slow transfer from failing
  // as stalled.
  limited.bytesPerSecond = 2 << 10;
  limited.stallSeconds = 3600;
  QueueRuns runs(limited);
  runs.Add({{server.Add("/a.mp4", ServedFile{DistinctBytes(1 << 20)}), "", folder + "a.mp4"}});
  ASSERT_TRUE(WaitFor([&] {
    runs.Poll();
    // Waiting for the first bytes makes sure the run works before the options change.
    return runs.Progress().items[0].figures.bytes > 0;
  }));
  EXPECT_FALSE(runs.Progress().finished);
  EXPECT_EQ(runs.Progress().items[0].state, ItemState::kRunning);
  QueueOptions free = limited;
  free.bytesPerSecond = 0;
  // A limit of 0 lifts it, and the working run takes it at once; otherwise the MiB would not
  // finish within PollUntilEnded.
  runs.SetOptions(free);
  EXPECT_EQ(runs.options().bytesPerSecond, 0);
  ASSERT_TRUE(PollUntilEnded(runs));
  EXPECT_EQ(runs.Progress().items[0].state, ItemState::kDone);
  EXPECT_TRUE(Content(folder + "a.mp4") == server.Content("/a.mp4"));
}

TEST(QueueRuns, ItemsThatJoinWhileARunWorksWaitForTheNext) {
  FileServer server;
  ServedFile held{DistinctBytes(1 << 20)};
  // The server holds the transfer after 64 KiB, so the first run keeps working while the second
  // item joins.
  held.holdAfter = 64 << 10;
  const Path folder = FreshDirectory("queue-runs");
  QueueOptions options = OneTryOptions();
  options.stallSeconds = 3600;
  QueueRuns runs(options);
  runs.Add({{server.Add("/held.mp4", held), "", folder + "held.mp4"}});
  ASSERT_TRUE(WaitFor([&] {
    runs.Poll();
    return runs.Progress().total.bytes > 0;
  }));
  runs.Add({{server.Add("/b.mp4", {DistinctBytes(1000)}), "", folder + "b.mp4"}});
  // This Poll finds a run working and starts none, so b.mp4 waits and gets no request.
  runs.Poll();
  EXPECT_EQ(runs.Progress().items[1].state, ItemState::kWaiting);
  EXPECT_EQ(server.RequestCount("/b.mp4"), 0);
  EXPECT_FALSE(runs.CanRemove(0)) << "fetching";
  EXPECT_TRUE(runs.CanRemove(1)) << "waiting for the next run";

  // Cancel stops the run and what waits.
  runs.Cancel();
  // held.mp4 is cancelled by the run's report, b.mp4 directly by Cancel since it only waited;
  // polling ends the run.
  ASSERT_TRUE(PollUntilEnded(runs));
  EXPECT_EQ(runs.Progress().items[0].state, ItemState::kCancelled);
  EXPECT_EQ(runs.Progress().items[1].state, ItemState::kCancelled);
  EXPECT_EQ(server.RequestCount("/b.mp4"), 0);

  // Removed, an item is gone from the queue; retried, the other is fetched.
  EXPECT_TRUE(runs.Remove(0));
  ASSERT_EQ(runs.Count(), 1u);
  EXPECT_EQ(runs.Request(0).target, folder + "b.mp4");
  ASSERT_TRUE(runs.Retry(0));
  ASSERT_TRUE(PollUntilEnded(runs));
  EXPECT_EQ(runs.Progress().items[0].state, ItemState::kDone);
  EXPECT_TRUE(FileExists(folder + "b.mp4"));
}

TEST(QueueRuns, AddingAfterTheEndStartsAnotherRun) {
  FileServer server;
  const Path folder = FreshDirectory("queue-runs");
  QueueRuns runs(OneTryOptions());
  runs.Add({{server.Add("/1.mp4", {DistinctBytes(5000)}), "", folder + "1.mp4"}});
  ASSERT_TRUE(PollUntilEnded(runs));
  runs.Add({{server.Add("/2.mp4", {DistinctBytes(7000)}), "", folder + "2.mp4"}});
  // The new entry waits, so finished is false before any Poll; the next Poll starts the second
  // run.
  EXPECT_FALSE(runs.Progress().finished);
  ASSERT_TRUE(PollUntilEnded(runs));
  const QueueProgress progress = runs.Progress();
  ASSERT_EQ(progress.items.size(), 2u);
  EXPECT_TRUE(AllDone(progress));
  // The total sums both runs' items: 5000 + 7000 = 12000.
  EXPECT_EQ(progress.total.bytes, 12000);
  EXPECT_EQ(progress.total.total, 12000);
}

TEST(QueueRuns, PausedNothingStarts) {
  FileServer server;
  const Path folder = FreshDirectory("queue-runs");
  QueueRuns runs(OneTryOptions());
  // With no run, Pause only sets the wish, so the Poll below starts nothing and paused comes from
  // the wish.
  runs.Pause();
  runs.Add({{server.Add("/1.mp4", {DistinctBytes(5000)}), "", folder + "1.mp4"}});
  runs.Poll();
  EXPECT_TRUE(runs.Progress().paused);
  EXPECT_FALSE(runs.Progress().finished);
  runs.Resume();
  ASSERT_TRUE(PollUntilEnded(runs));
  EXPECT_TRUE(AllDone(runs.Progress()));
  EXPECT_EQ(server.RequestCount("/1.mp4"), 1);
}

}  // namespace
