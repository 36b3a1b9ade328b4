/*
 * Tests the choice between the run folder and the fallback, including a folder the process may not
 * write to, and checks which message each choice gives.
 */
#include "merge/merge_destination.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "merge/merge_message.h"
#include "testing/unprivileged.h"
#include "text/gbk_literal.h"

namespace {

TEST(ChooseMergeDestination, KeepsAWritableRunDirectoryAndNamesAnyOther) {
  // The pid in the name keeps runs of the test in separate processes from sharing one folder.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("polvane-destination-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "run");
  const Path run = (root / "run").string();
  const Path videos = "/home/u/Videos";

  const MergeDestination writable = ChooseMergeDestination(run, videos);
  EXPECT_EQ(writable.directory, run);
  EXPECT_FALSE(writable.namedInMessage);

  // A folder that does not exist is expected to count as not writable, so the fallback is taken.
  const MergeDestination missing = ChooseMergeDestination(run + "/missing", videos);
  EXPECT_EQ(missing.directory, videos);
  EXPECT_TRUE(missing.namedInMessage);

  // Permissions do not stop root: as root the check runs as nobody, whose
  // folder it then is.
  std::filesystem::permissions(root / "run", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // With write permission taken from the run folder, the choice is expected to fall back, and
  // CheckUnprivileged is expected to return the lambda's true.
  EXPECT_EQ(CheckUnprivileged(run,
                              [&] {
                                const MergeDestination readOnly = ChooseMergeDestination(run, videos);
                                return readOnly.directory == videos && readOnly.namedInMessage;
                              }),
            std::optional<bool>(true));
  std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
  std::filesystem::remove_all(root);
}

TEST(MergedMessageFor, IsTheFixedTextUnlessTheFileIsToBeNamed) {
  const Path file = "/home/u/视频/合并后的视频.mp4";
  // Without the flag, the fixed message comes back whatever the file is. With the flag, the GBK
  // text holds the file's full path between its brackets.
  EXPECT_EQ(MergedMessageFor(MergeDestination{"/opt/polvane", false}, file), MergedMessage());
  EXPECT_EQ(MergedMessageFor(MergeDestination{"/home/u/视频", true}, file),
            Gbk("已经合并视频到【/home/u/视频/合并后的视频.mp4】"));
}

}  // namespace
