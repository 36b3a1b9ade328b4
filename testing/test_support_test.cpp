/*
 * Checks the test helpers themselves: WaitFor both succeeding and giving up, TestFolder's contents
 * and removal, FreshDirectory's distinct slash-ended paths, and RunChild's captured output, exit
 * codes and options.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/test_folder.h"
#include "testing/wait_for.h"

namespace {

TEST(WaitFor, WaitsForTheConditionOrGivesUp) {
  std::atomic<bool> set{false};
  std::thread setter([&] { set = true; });
  EXPECT_TRUE(WaitFor([&] { return set.load(); }));
  setter.join();
  // A condition that never holds must give false once the 20 ms limit passes, instead of the
  // default thirty seconds.
  EXPECT_FALSE(WaitFor([] { return false; }, std::chrono::milliseconds(20)));
}

TEST(TestFolder, IsFreshAndGoesWithItsObject) {
  Path kept;
  {
    TestFolder folder("support");
    kept = folder.path();
    ASSERT_FALSE(kept.empty());
    folder.Put("b", "2");
    // ".a" is written after "b" yet listed first, which shows that Names includes hidden entries
    // and sorts them.
    folder.Put(".a", "1");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{".a", "b"}));
    EXPECT_EQ(Content(folder.In("b")), "2");
  }
  // Leaving the scope ran the destructor, so the folder must be gone.
  EXPECT_FALSE(FileExists(kept));
  const Path fresh = FreshDirectory("support");
  ASSERT_FALSE(fresh.empty());
  EXPECT_EQ(fresh.back(), '/');
  // Two calls with the same prefix must give different folders.
  EXPECT_NE(fresh, FreshDirectory("support"));
}

TEST(RunChild, CollectsWhatTheChildWrote) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    ChildOptions options;
    int exitCode;
    std::string out;
    std::string err;
  };
  TestFolder folder("support");
  // Options are given in field order: directory, environment, outputFile. With an output file, out
  // stays empty and the file is checked after the loop; a program that cannot be found must give
  // -1 and capture nothing.
  const std::vector<Row> rows = {
      {"output and error", {"sh", "-c", "echo out; echo err >&2; exit 3"}, {}, 3, "out\n", "err\n"},
      {"in a folder", {"sh", "-c", "pwd"}, {folder.path(), {}, ""}, 0, folder.path() + "\n", ""},
      {"with a variable", {"sh", "-c", "printf %s \"$POLVANE_X\""}, {"", {{"POLVANE_X", "a b"}}, ""}, 0, "a b", ""},
      {"output to a file", {"sh", "-c", "echo filed"}, {"", {}, folder.In("out.txt")}, 0, "", ""},
      {"no such program", {"/nonexistent/program"}, {}, -1, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ChildRun run = RunChild(row.arguments, row.options);
    EXPECT_EQ(run.exitCode, row.exitCode);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
  }
  EXPECT_EQ(Content(folder.In("out.txt")), "filed\n");
}

}  // namespace
