/*
 * Runs MergeFiles from start to end in a temporary folder. Each test puts input files there,
 * merges them into out.mp4 through the real disk or a FaultyDisk, and checks the result's status,
 * file, error and byte count along with what the folder holds afterwards. The expectations they
 * share are these: a failed or cancelled merge leaves no extra file and leaves an earlier out.mp4
 * as it was, inputs that are not regular files are refused without blocking, and the unnamed-file
 * and hidden-name ways of making the output behave alike.
 */
#include "merge/merge_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

#include "merge/faulty_disk.h"
#include "testing/test_folder.h"

namespace {

struct Outcome {
  MergeResult result;
  std::vector<std::string> names;  // what the folder holds afterwards
};

class MergeFilesTest : public ::testing::Test {
 protected:
  // Each call gets a fresh MergeProgress, so counts never carry over from one merge to the next;
  // by default it uses the real disk with unnamed outputs.
  MergeResult Merge(const std::vector<Path>& inputs, MergeDisk& disk = SystemDisk()) {
    MergeProgress progress;
    return MergeFiles(inputs, output_, progress, disk);
  }

  TestFolder folder_;
  // Declared after folder_ because members are initialised in declaration order, and In needs the
  // folder to exist already.
  const Path output_ = folder_.In("out.mp4");
};

TEST_F(MergeFilesTest, JoinsTheInputsInOrderByteForByte) {
  // Built with an explicit length so that the embedded zero bytes are kept rather than cutting the
  // string off at the first one.
  const std::string zeros("\0\0\x01\xff", 4);
  const struct {
    std::vector<std::string> contents;
    std::string expected;
  } cases[] = {
      {{}, ""},
      {{"abc"}, "abc"},
      {{"abc", "defgh"}, "abcdefgh"},
      {{"1", "", zeros + "2"}, "1" + zeros + "2"},
      {{"same", "same", "same"}, "samesamesame"},
  };
  // Every case runs once with an unnamed O_TMPFILE output where the file system allows one, and
  // once with a hidden name beside out.mp4.
  MergeDisk* disks[] = {&SystemDisk(), &SystemDiskWithNamedOutputs()};
  for (MergeDisk* disk : disks) {
    for (const auto& c : cases) {
      std::vector<Path> inputs;
      for (std::size_t i = 0; i < c.contents.size(); ++i) {
        inputs.push_back(folder_.Put("in" + std::to_string(i), c.contents[i]));
      }
      const MergeResult result = Merge(inputs, *disk);
      EXPECT_EQ(result.status, MergeStatus::kMerged) << c.expected;
      EXPECT_EQ(result.file, output_);
      EXPECT_EQ(result.bytes, static_cast<std::int64_t>(c.expected.size()));
      EXPECT_EQ(Content(output_), c.expected);
      // Nothing but the inputs and the output is left in the folder.
      EXPECT_EQ(folder_.Names().size(), c.contents.size() + 1) << c.expected;
      // Emptying and recreating the folder stops one case's in0, in1 and output from counting in
      // the next case's tally of names.
      std::filesystem::remove_all(folder_.path());
      std::filesystem::create_directory(folder_.path());
    }
  }
}

// The first merge reads the earlier out.mp4 while replacing it. This works because the output is
// built under another name and only takes the name out.mp4 when it finishes: "old" + "+new" gives
// the 7 bytes "old+new", and merging that file with itself gives 14.
TEST_F(MergeFilesTest, ReplacesAnEarlierOutputAndMayReadIt) {
  folder_.Put("out.mp4", "old");
  const Path tail = folder_.Put("tail", "+new");
  ASSERT_EQ(Merge({output_, tail}).status, MergeStatus::kMerged);
  EXPECT_EQ(Content(output_), "old+new");
  ASSERT_EQ(Merge({output_, output_}).status, MergeStatus::kMerged);
  EXPECT_EQ(Content(output_), "old+newold+new");
  ASSERT_EQ(Merge({tail}, SystemDiskWithNamedOutputs()).status, MergeStatus::kMerged);
  EXPECT_EQ(Content(output_), "+new");
  // None of the three merges leaves a hidden or temporary name behind.
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"out.mp4", "tail"}));
}

// MergeFiles is called directly with an input name that is not UTF-8 and an output name outside
// GBK; the content "kr" shows that both inputs were found and joined in order.
TEST_F(MergeFilesTest, KeepsANameOutsideGbk) {
  // "한국어" and a byte that is no UTF-8 at all: file names pass through as bytes.
  const Path korean = folder_.Put("\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4.ts", "k");
  const Path raw = folder_.Put("\xFF\xFE.ts", "r");
  MergeProgress progress;
  const Path output = folder_.In("\xED\x95\x9C.ts");
  ASSERT_EQ(MergeFiles(std::vector<Path>{korean, raw}, output, progress).status, MergeStatus::kMerged);
  EXPECT_EQ(Content(output), "kr");
}

// The readable first input is copied, then each unreadable second input ends the merge. The result
// names that second input with its errno, out.mp4 keeps "earlier", and a path through a regular
// file gives ENOTDIR.
TEST_F(MergeFilesTest, UnreadableInputEndsTheMergeAndNamesTheFile) {
  folder_.Put("out.mp4", "earlier");
  const Path good = folder_.Put("good", "g");
  std::filesystem::create_directory(folder_.In("folder"));
  const struct {
    Path input;
    int error;
  } cases[] = {
      {folder_.In("missing.mp4"), ENOENT},
      {folder_.In("folder"), EISDIR},
      {folder_.In("good/below"), ENOTDIR},
  };
  for (const auto& c : cases) {
    const MergeResult result = Merge({good, c.input});
    EXPECT_EQ(result.status, MergeStatus::kReadFailed) << c.input;
    EXPECT_EQ(result.file, c.input);
    EXPECT_EQ(result.error, c.error) << c.input;
    EXPECT_EQ(Content(output_), "earlier") << c.input;
  }
  // Neither the partial output nor any hidden name is left in the folder.
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"folder", "good", "out.mp4"}));
}

// A socket file at `path`, bound and left without a listener; false on failure.
bool MakeSocketFile(const Path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must keep a terminating zero, which is why the test is >= and the address starts
  // zeroed; a path of that length or longer cannot be bound.
  if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
  std::copy(path.begin(), path.end(), address.sun_path);
  // Closing the socket after bind leaves the socket file on disk with no listener behind it.
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// A pipe, a socket and a device each end the merge with kNotARegularFile in result.error, and the
// earlier out.mp4 stays untouched.
TEST_F(MergeFilesTest, OnlyRegularFilesAreReadAndNothingWaitsForAWriter) {
  folder_.Put("out.mp4", "earlier");
  const Path good = folder_.Put("good", "g");
  ASSERT_EQ(::mkfifo(folder_.In("fifo").c_str(), 0600), 0);
  ASSERT_TRUE(MakeSocketFile(folder_.In("socket")));
  const struct {
    const char* name;
    Path input;
  } cases[] = {
      {"a pipe", folder_.In("fifo")},
      {"a socket", folder_.In("socket")},
      {"a device", "/dev/null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A merge that waited on the pipe would never end: it runs aside, and a
    // writer is opened to free it if it has not ended by then.
    auto merged = std::async(std::launch::async, [&] { return Merge({good, c.input}); });
    if (merged.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // With O_NONBLOCK, opening the write end succeeds only if a reader is already waiting on the
      // pipe, which is exactly the stuck merge; it frees the merge so that the failure can be
      // reported.
      const int writer = ::open(folder_.In("fifo").c_str(), O_WRONLY | O_NONBLOCK);
      // The merge must finish before FAIL returns, because the lambda refers to the fixture, and
      // the std::async future would block in its destructor anyway.
      merged.wait();
      if (writer >= 0) ::close(writer);
      FAIL() << "the merge waited for a writer";
    }
    const MergeResult result = merged.get();
    EXPECT_EQ(result.status, MergeStatus::kReadFailed);
    EXPECT_EQ(result.file, c.input);
    EXPECT_EQ(result.error, kNotARegularFile);
    EXPECT_EQ(Content(output_), "earlier");
  }
}

TEST_F(MergeFilesTest, OpeningAPipeNeverWaits) {
  // The kind of file may change between the check and the open.
  ASSERT_EQ(::mkfifo(folder_.In("fifo").c_str(), 0600), 0);
  // OpenInput is called directly without InputSize, so only the non-blocking open and the fstat
  // check stand between this call and a thread stuck on the pipe.
  auto opened = std::async(std::launch::async, [&] { return SystemDisk().OpenInput(folder_.In("fifo")); });
  if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    const int writer = ::open(folder_.In("fifo").c_str(), O_WRONLY | O_NONBLOCK);
    opened.wait();
    if (writer >= 0) ::close(writer);
    FAIL() << "opening the pipe waited for a writer";
  }
  // The disk reports the code negated, where MergeResult holds it as a positive number.
  EXPECT_EQ(opened.get(), -kNotARegularFile);
}

// A missing directory gives ENOENT and a directory path that runs through a regular file gives
// ENOTDIR; both are write failures that name the output rather than the input.
TEST_F(MergeFilesTest, UnwritableDirectoryEndsTheMergeAndNamesTheOutput) {
  const Path input = folder_.Put("in", "data");
  const struct {
    Path output;
    int error;
  } cases[] = {
      {folder_.In("missing/out.mp4"), ENOENT},
      {folder_.In("in/out.mp4"), ENOTDIR},
  };
  for (const auto& c : cases) {
    MergeProgress progress;
    const MergeResult result = MergeFiles(std::vector<Path>{input}, c.output, progress);
    EXPECT_EQ(result.status, MergeStatus::kWriteFailed) << c.output;
    EXPECT_EQ(result.file, c.output);
    EXPECT_EQ(result.error, c.error) << c.output;
  }
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in"}));
}

// Runs `merge` where permissions bind: as `nobody` in a child process when
// this one is the superuser (`folder`, then, becomes nobody's), else here.
MergeResult WithoutPrivileges(const Path& folder, const std::function<MergeResult()>& merge) {
  // A user other than the superuser is already bound by the folder's mode, so the merge runs in
  // this process.
  if (::geteuid() != 0) return merge();
  constexpr uid_t kNobody = 65534;
  // The folder is handed to kNobody so that, once the child takes that id, the owner bits of the
  // folder's mode are the ones that apply.
  if (::chown(folder.c_str(), kNobody, kNobody) != 0) return MergeResult{};
  int report[2];
  if (::pipe(report) != 0) return MergeResult{};
  const pid_t child = ::fork();
  // The child drops its group before its user, since after setuid it could no longer change its
  // group.
  if (child == 0) {
    ::close(report[0]);
    int outcome[2] = {-1, -1};
    if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
      const MergeResult result = merge();
      // Only status and error cross the pipe, as two ints; {-1, -1} marks a child that could not
      // drop its privileges.
      outcome[0] = static_cast<int>(result.status);
      outcome[1] = result.error;
    }
    (void)!::write(report[1], outcome, sizeof outcome);
    ::_exit(0);
  }
  ::close(report[1]);
  int outcome[2] = {-1, -1};
  // A short read, for instance from a child that ended without writing, leaves the default
  // MergeResult.
  const bool read = ::read(report[0], outcome, sizeof outcome) == static_cast<ssize_t>(sizeof outcome);
  ::close(report[0]);
  ::waitpid(child, nullptr, 0);
  MergeResult result;
  if (read && outcome[0] >= 0) {
    result.status = static_cast<MergeStatus>(outcome[0]);
    result.error = outcome[1];
  }
  return result;
}

// Mode 0555 removes write permission on the folder, so creating the output there fails with
// EACCES; the mode is restored before the checks so that the folder can still be cleaned up.
TEST_F(MergeFilesTest, DirectoryWithoutWritePermission) {
  const Path input = folder_.Put("in", "data");
  folder_.Put("out.mp4", "earlier");
  ::chmod(folder_.path().c_str(), 0555);
  const MergeResult result = WithoutPrivileges(folder_.path(), [&] { return Merge({input}); });
  ::chmod(folder_.path().c_str(), 0755);
  EXPECT_EQ(result.status, MergeStatus::kWriteFailed);
  EXPECT_EQ(result.error, EACCES);
  EXPECT_EQ(Content(output_), "earlier");
}

// In each case one disk step fails while a 3 MiB first input and "tail" are being merged. The
// result must carry the listed status, errno and file, while out.mp4 keeps "earlier" and no other
// name is left.
TEST_F(MergeFilesTest, FailuresLeaveNoFileAndTheEarlierOutputUnharmed) {
  // 3 << 20 is 3145728 bytes, more than the failure points of 1 MiB and 1 MiB + 5 bytes, so every
  // fault strikes inside the first input.
  const std::string big(3 << 20, 'x');
  const struct {
    const char* name;
    std::function<void(FaultyDisk&)> arrange;
    MergeStatus status;
    int error;
    bool namesOutput;
  } cases[] = {
      {"disk full while writing",
       [](FaultyDisk& d) { d.copyRangeError = -EXDEV; d.writeFailsAfter = 1 << 20; },
       MergeStatus::kWriteFailed, ENOSPC, true},
      {"disk full in the kernel copy, confirmed by the plain copy",
       [](FaultyDisk& d) { d.copyRangeError = -ENOSPC; d.writeFailsAfter = 0; },
       MergeStatus::kWriteFailed, ENOSPC, true},
      {"read error half way",
       [](FaultyDisk& d) { d.copyRangeError = -EXDEV; d.readFailsAfter = (1 << 20) + 5; },
       MergeStatus::kReadFailed, EIO, false},
      {"no permission to create", [](FaultyDisk& d) { d.createError = -EACCES; },
       MergeStatus::kWriteFailed, EACCES, true},
      {"naming fails", [](FaultyDisk& d) { d.finishError = -EROFS; }, MergeStatus::kWriteFailed, EROFS, true},
  };
  const Path first = folder_.Put("first", big);
  const Path second = folder_.Put("second", "tail");
  for (const auto& c : cases) {
    folder_.Put("out.mp4", "earlier");
    FaultyDisk disk;
    c.arrange(disk);
    const MergeResult result = Merge({first, second}, disk);
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
    // A read failure names the input that failed, here first; every other case names the output.
    EXPECT_EQ(result.file, c.namesOutput ? output_ : first) << c.name;
    EXPECT_EQ(Content(output_), "earlier") << c.name;
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"first", "out.mp4", "second"})) << c.name;
  }
}

// Each refusal code must lead to a plain copy that still gives the same bytes. The content is (5
// << 20) / 7 = 748982 repeats of seven digits, 5242874 bytes in all, followed by "!".
TEST_F(MergeFilesTest, PlainCopyWhereTheKernelCopyIsRefused) {
  std::string content;
  for (int i = 0; i < (5 << 20) / 7; ++i) content += "0123456";
  const Path first = folder_.Put("first", content);
  const Path second = folder_.Put("second", "!");
  for (int refusal : {-EXDEV, -EINVAL, -EOPNOTSUPP, -ENOSYS}) {
    FaultyDisk disk;
    disk.copyRangeError = refusal;
    ASSERT_EQ(Merge({first, second}, disk).status, MergeStatus::kMerged) << refusal;
    EXPECT_EQ(Content(output_), content + "!") << refusal;
  }
}

// The cancel is set as the second piece begins, so some data has been copied and done is above
// zero, while total already holds both sizes: 40 MiB + 1 = 41943041.
TEST_F(MergeFilesTest, CancelledMergeLeavesNoFileAndTheEarlierOutputUnharmed) {
  const Path first = folder_.Put("first", std::string(40 << 20, 'a'));
  const Path second = folder_.Put("second", "b");
  for (MergeDisk* real : {&SystemDisk(), &SystemDiskWithNamedOutputs()}) {
    for (bool earlier : {false, true}) {
      if (earlier) folder_.Put("out.mp4", "earlier");
      // Built over the real disk, so that beforePiece can hook in while each output strategy does
      // the actual file work.
      FaultyDisk disk(*real);
      MergeProgress progress;
      int pieces = 0;
      // Cancelled while the first piece is on its way.
      disk.beforePiece = [&] {
        if (++pieces == 2) progress.cancel.store(true);
      };
      const MergeResult result = MergeFiles(std::vector<Path>{first, second}, output_, progress, disk);
      EXPECT_EQ(result.status, MergeStatus::kCancelled);
      EXPECT_GT(progress.done.load(), 0);
      EXPECT_EQ(progress.total.load(), (40 << 20) + 1);
      if (earlier) {
        EXPECT_EQ(Content(output_), "earlier");
        EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"first", "out.mp4", "second"}));
      } else {
        EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"first", "second"}));
      }
    }
    // Removes the "earlier" file so that the next disk's first round starts without an out.mp4.
    std::filesystem::remove(output_);
  }
}

// A cancel set before the call leaves no output, even for an empty input list, which otherwise
// yields an empty file.
TEST_F(MergeFilesTest, CancelBeforeTheStartWritesNothing) {
  const Path input = folder_.Put("in", "data");
  MergeProgress progress;
  progress.cancel.store(true);
  EXPECT_EQ(MergeFiles(std::vector<Path>{input}, output_, progress).status, MergeStatus::kCancelled);
  MergeProgress emptyProgress;
  emptyProgress.cancel.store(true);
  EXPECT_EQ(MergeFiles(std::vector<Path>{}, output_, emptyProgress).status, MergeStatus::kCancelled);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in"}));
}

// total is the sum of the input sizes, 100 + 23 = 123, and done reaches the same value at the end.
TEST_F(MergeFilesTest, CountsProgress) {
  const Path first = folder_.Put("first", std::string(100, 'a'));
  const Path second = folder_.Put("second", std::string(23, 'b'));
  MergeProgress progress;
  ASSERT_EQ(MergeFiles(std::vector<Path>{first, second}, output_, progress).status, MergeStatus::kMerged);
  EXPECT_EQ(progress.total.load(), 123);
  EXPECT_EQ(progress.done.load(), 123);
}

}  // namespace
