/*
 * Tests StartRipple and DropMouseStone. RecordedCalls notes each call in order in place of the
 * library. One test runs the real library through a WaveClient whose failures fail the test.
 */
#include "app/ripple_client/ripple_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QPixmap>
#include <string>
#include <vector>

#include "app/ripple_client/test_support.h"
#include "app/ripple_client/wave_install.h"

namespace {

// Notes every call in place of the library.
class RecordedCalls : public WaveCalls {
 public:
  // Arguments are widened to 64 bits, so the widget pointer and the int32 values fit one vector.
  struct Call {
    std::string entry;
    std::vector<std::int64_t> arguments;
    std::string picturePath;
    Bytes pictureBytes;  // the picture file's content at the time of the call
  };

  std::int32_t WaveInit(QWidget* window, const char* picturePath) override {
    // The file is read during the call, so the test sees what was on disk before WaveInit ran.
    calls.push_back({"E_WaveInit", {reinterpret_cast<std::intptr_t>(window)}, picturePath, ReadWholeFile(picturePath)});
    return 1;
  }
  void WaveDropStone(std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t weight) override {
    calls.push_back({"E_WaveDropStone", {x, y, size, weight}, {}, {}});
  }
  void AutoEffects(std::int32_t mode, std::int32_t param1, std::int32_t param2, std::int32_t param3) override {
    calls.push_back({"E_AutoEffects", {mode, param1, param2, param3}, {}, {}});
  }

  std::vector<Call> calls;
};

// Fifty runs cover the random parameters. Each run expects init, then the trail effect (2, 0, 0,
// 0), then rain (mode 1) with chance 5 to 20, size bound 0 to 4 and weight spread 1 to 5.
TEST(StartRipple, CallsTheLibraryInOrder) {
  for (int run = 0; run < 50; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    ProgramState state;
    // Starting from "former", the init call must receive the new path that StartRipple stores.
    state.rippleImagePath = "former";
    QWidget box;
    RecordedCalls wave;
    StartRipple(state, &box, wave);
    ASSERT_EQ(wave.calls.size(), 3u);
    EXPECT_EQ(wave.calls[0].entry, "E_WaveInit");
    EXPECT_EQ(wave.calls[0].arguments[0], reinterpret_cast<std::intptr_t>(&box));
    EXPECT_EQ(wave.calls[0].picturePath, state.rippleImagePath);
    EXPECT_EQ(wave.calls[0].pictureBytes, Bytes(RipplePictureBytes().begin(), RipplePictureBytes().end()));
    EXPECT_EQ(wave.calls[1].entry, "E_AutoEffects");
    EXPECT_EQ(wave.calls[1].arguments, (std::vector<std::int64_t>{2, 0, 0, 0}));
    EXPECT_EQ(wave.calls[2].entry, "E_AutoEffects");
    const std::vector<std::int64_t>& rain = wave.calls[2].arguments;
    EXPECT_EQ(rain[0], 1);
    EXPECT_GE(rain[1], 5);   // one drop in 5 to 20 ticks
    EXPECT_LE(rain[1], 20);
    EXPECT_GE(rain[2], 0);   // sizes 1 to 0..4
    EXPECT_LE(rain[2], 4);
    EXPECT_GE(rain[3], 1);   // weights 50 to 49 + 1..5
    EXPECT_LE(rain[3], 5);
    EXPECT_TRUE(state.rippleOn);
    // Each run writes a new temporary picture, so each removes its own.
    std::remove(state.rippleImagePath.c_str());
  }
}

TEST(StartRipple, WritesTheRipplePictureToAFreshTemporaryFile) {
  ProgramState state;
  QWidget box;
  RecordedCalls wave;
  StartRipple(state, &box, wave);
  const Path first = state.rippleImagePath;
  // The picture is written under the temporary directory, with the embedded bytes unchanged.
  EXPECT_EQ(first.rfind(TempDirectory(), 0), 0u);
  EXPECT_EQ(ReadWholeFile(first), Bytes(RipplePictureBytes().begin(), RipplePictureBytes().end()));
  // A later start writes another file and leaves the first one in place.
  state.rippleOn = false;
  StartRipple(state, &box, wave);
  EXPECT_NE(state.rippleImagePath, first);
  EXPECT_TRUE(FileExists(first));
  std::remove(first.c_str());
  std::remove(state.rippleImagePath.c_str());
}

// The flag is turned over, not set: a second start turns the effect back off.
TEST(StartRipple, TurnsRippleOnOver) {
  ProgramState state;
  QWidget box;
  RecordedCalls wave;
  StartRipple(state, &box, wave);
  EXPECT_TRUE(state.rippleOn);
  StartRipple(state, &box, wave);
  EXPECT_FALSE(state.rippleOn);
}

// A missing file is installed from the embedded bytes. A loadable one is left alone, and a broken
// one is replaced.
TEST(StartRipple, InstallsTheLibraryOnlyWhenMissingOrBroken) {
  const Path path = WaveLibraryPath();
  const Bytes embedded(WaveLibraryBytes().begin(), WaveLibraryBytes().end());
  std::remove(path.c_str());
  ProgramState state;
  QWidget box;
  RecordedCalls wave;
  StartRipple(state, &box, wave);
  EXPECT_EQ(ReadWholeFile(path), embedded);

  // A library that loads stays as it is.
  struct stat installed {};
  ASSERT_EQ(::stat(path.c_str(), &installed), 0);
  StartRipple(state, &box, wave);
  struct stat kept {};
  ASSERT_EQ(::stat(path.c_str(), &kept), 0);
  // The same inode after a second start shows the loadable file was not rewritten.
  EXPECT_EQ(kept.st_ino, installed.st_ino);

  // One that does not is replaced.
  const std::string_view broken = "not a library";
  ASSERT_TRUE(WriteWholeFileParts(path, std::span<const std::string_view>(&broken, 1)));
  StartRipple(state, &box, wave);
  EXPECT_EQ(ReadWholeFile(path), embedded);
  std::remove(path.c_str());
}

// Uses the real library on a 172 x 193 label after removing any installed copy. ADD_FAILURE stands
// in for ending the program, so a missing library fails the test.
TEST(StartRipple, RunsTheRealLibraryOnThePictureBox) {
  std::remove(WaveLibraryPath().c_str());
  ProgramState state;
  QLabel box;
  box.setGeometry(8, 8, 172, 193);
  box.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  box.show();
  WaveClient wave(WaveLibraryPath, [](const Text& message) { ADD_FAILURE() << message; });
  StartRipple(state, &box, wave);
  EXPECT_TRUE(state.rippleOn);
  EXPECT_TRUE(FileExists(WaveLibraryPath()));
  EXPECT_TRUE(ShowsRipplePicture(box));
  DropMouseStone(state, 86, 96, wave);
  DropMouseStone(state, 90, 100, wave);
  // Two stones under the pointer must change the picture shown.
  EXPECT_TRUE(WaitFor([&] { return !ShowsRipplePicture(box); }));
  std::remove(state.rippleImagePath.c_str());
}

TEST(DropMouseStone, DropsUnderThePointerOnlyWhileRippleIsOn) {
  struct Case {
    bool rippleOn;
    int x, y;
  };
  // Coordinates at zero, negative or outside the box are passed on unchanged. With the flag off,
  // nothing is called.
  const Case cases[] = {{true, 10, 20}, {true, 0, 0}, {true, -5, 300}, {false, 10, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rippleOn << " at " << c.x << ", " << c.y);
    ProgramState state;
    state.rippleOn = c.rippleOn;
    RecordedCalls wave;
    for (int move = 0; move < 100; ++move) DropMouseStone(state, c.x, c.y, wave);
    if (!c.rippleOn) {
      EXPECT_TRUE(wave.calls.empty());
      continue;
    }
    ASSERT_EQ(wave.calls.size(), 100u);
    bool sizeSeen[6] = {};
    for (const RecordedCalls::Call& call : wave.calls) {
      EXPECT_EQ(call.entry, "E_WaveDropStone");
      EXPECT_EQ(call.arguments[0], c.x);
      EXPECT_EQ(call.arguments[1], c.y);
      ASSERT_GE(call.arguments[2], 0);
      ASSERT_LE(call.arguments[2], 5);
      // Sizes are checked to lie in 0 to 5 before indexing the six-slot array.
      sizeSeen[call.arguments[2]] = true;
      EXPECT_EQ(call.arguments[3], 15);
    }
    // Over 100 moves, at least one stone of size 0 to 2 must appear.
    EXPECT_TRUE(sizeSeen[0] || sizeSeen[1] || sizeSeen[2]);
  }
}

}  // namespace
