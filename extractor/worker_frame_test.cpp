/*
 * Checks Frame's output, and checks FrameReader against input that arrives in pieces: lengths
 * split across arrivals, malformed length lines and the 100-byte bound.
 */
#include "extractor/worker_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(WorkerFrame, WritesTheLengthLineThenTheBody) {
  EXPECT_EQ(Frame("abc"), "3\nabc");
  EXPECT_EQ(Frame(""), "0\n");
}

TEST(FrameReader, ReadsFramesAsTheirBytesArrive) {
  struct Row {
    const char* name;
    std::vector<std::string> pieces;  // as they arrive
    std::vector<std::string> frames;
    bool broken;
    bool tooLarge;
  };
  const Row rows[] = {
      {"one frame", {"3\nabc"}, {"abc"}, false, false},
      {"two frames at once", {"1\na2\nbc"}, {"a", "bc"}, false, false},
      {"an empty frame", {"0\n"}, {""}, false, false},
      {"cut anywhere", {"1", "0\n01234", "56789"}, {"0123456789"}, false, false},
      {"incomplete", {"5\nab"}, {}, false, false},
      {"no digits", {"x\nabc"}, {}, true, false},
      {"an empty length", {"\nabc"}, {}, true, false},
      {"a sign", {"-1\na"}, {}, true, false},
      {"a length line without end", {"123456789012345678901"}, {}, true, false},
      {"above the bound", {"101\n"}, {}, true, true},
      {"far above the bound", {"99999999999999999999\n"}, {}, true, true},
      {"at the bound", {"100\n" + std::string(100, 'x')}, {std::string(100, 'x')}, false, false},
      {"garbage after a frame", {"1\naxyz\n"}, {"a"}, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FrameReader reader(100);
    std::vector<std::string> frames;
    for (const std::string& piece : row.pieces) {
      reader.Add(piece);
      while (std::optional<std::string> frame = reader.Next()) frames.push_back(*frame);
    }
    EXPECT_EQ(frames, row.frames);
    EXPECT_EQ(reader.broken(), row.broken);
    EXPECT_EQ(reader.tooLarge(), row.tooLarge);
  }
}

}  // namespace
