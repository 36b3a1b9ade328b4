/*
 * Runs each row's runs through CutAnswer with a single AnswerCut, joining the unit bytes and
 * collecting used for each run, then compares these and the take left over.
 */
#include "queue/answer_cut.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each run of an answer is cut in turn: the unit's bytes, and how many of
// each run were used.
TEST(CutAnswer, TakesOnlyTheUnitsBytesOfEachRun) {
  struct Row {
    const char* name;
    AnswerCut cut;
    std::vector<std::string> runs;
    std::string unit;               // every run's unit bytes, one after another
    std::vector<std::size_t> used;  // of each run
    std::int64_t takeLeft;
  };
  // In "the range cut out of a whole answer", {4, 3} passes over all of "abc" (skip 1 left, used
  // 3). It then skips "d" and takes "efg" from "defgh" (used 4, take 0), and takes nothing of "ij"
  // (used 0).
  const Row rows[] = {
      {"a range answer taken whole", {0, 6}, {"abc", "def"}, "abcdef", {3, 3}, 0},
      {"an answer to the end", {0, -1}, {"abc", "def"}, "abcdef", {3, 3}, -1},
      {"the range cut out of a whole answer", {4, 3}, {"abc", "defgh", "ij"}, "efg", {3, 4, 0}, 0},
      {"a skip past every byte received", {100, 3}, {"abc", "def"}, "", {3, 3}, 3},
      {"a skip of 2^63", {std::uint64_t{1} << 63, 3}, {"abc"}, "", {3}, 3},
      {"a skip of 2^64 - 1", {UINT64_MAX, 3}, {"abc"}, "", {3}, 3},
      {"an answer shorter than the range", {0, 10}, {"abc"}, "abc", {3}, 7},
      {"nothing left to take", {0, 0}, {"abc"}, "", {0}, 0},
      {"an empty run", {2, 2}, {"", "abcd"}, "cd", {0, 4}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AnswerCut cut = row.cut;
    std::string unit;
    std::vector<std::size_t> used;
    for (const std::string& run : row.runs) {
      const CutBytes bytes = CutAnswer(cut, run);
      // The unit must lie inside the run it came from, and used may never exceed the run.
      ASSERT_GE(bytes.unit.data(), run.data());
      ASSERT_LE(bytes.unit.data() + bytes.unit.size(), run.data() + run.size()) << "never past the run";
      ASSERT_LE(bytes.used, run.size());
      unit.append(bytes.unit);
      used.push_back(bytes.used);
    }
    EXPECT_EQ(unit, row.unit);
    EXPECT_EQ(used, row.used);
    // Take counts down only from a positive value, so -1 stays -1, and a skip that outlasts every
    // run leaves the full 3.
    EXPECT_EQ(cut.take, row.takeLeft);
  }
}

}  // namespace
