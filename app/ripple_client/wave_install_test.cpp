/*
 * Tests that the embedded library and picture bytes match the built files and that the library
 * path lies in the per-user data directory. It also tests that InstallWaveLibrary writes a missing
 * library, keeps one that loads, replaces one that does not, and leaves exactly one complete file
 * when several processes install at once. Each test works on its own name or folder under
 * TempDirectory() and removes it at the end, so the tests do not see one another's files.
 */
#include "app/ripple_client/wave_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <vector>
#include <string>

#include "app/ripple_client/embedded_files.h"

namespace {

Bytes AsBytes(std::span<const std::uint8_t> bytes) { return Bytes(bytes.begin(), bytes.end()); }

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Writes `text` as the single part of the file. The tests use it to put any contents, even empty
// ones, where the library goes.
bool WriteText(const Path& path, const std::string& text) {
  const std::string_view view(text);
  return WriteWholeFileParts(path, std::span<const std::string_view>(&view, 1));
}

TEST(WaveLibraryBytes, AreTheBuiltLibraryByteForByte) {
  const Bytes built = ReadWholeFile(POLVANE_WAVE_LIBRARY);
  // Stops before the comparison when nothing was read, so an empty read cannot pass by matching an
  // empty embedded copy.
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(AsBytes(WaveLibraryBytes()), built);
  EXPECT_EQ(AsBytes(WaveLibraryBytes()).size(), built.size());
}

TEST(RipplePictureBytes, AreTheRipplePicture) {
  const Bytes picture = AsBytes(RipplePictureBytes());
  EXPECT_EQ(picture, ReadWholeFile(POLVANE_RIPPLE_PICTURE));
  // The offsets are those of the BMP file and info headers, read as little-endian 16-bit values.
  // The size agrees with them: 174 pixels of 3 bytes make 522, padded to a multiple of 4 that is
  // 524 a row, times 193 rows is 101132, plus 54 header bytes is 101186.
  ASSERT_EQ(picture.size(), 101186u);
  EXPECT_EQ(picture[0], 'B');
  EXPECT_EQ(picture[1], 'M');
  EXPECT_EQ(picture[18] | picture[19] << 8, 174);  // width
  EXPECT_EQ(picture[22] | picture[23] << 8, 193);  // height, rows bottom-up
  EXPECT_EQ(picture[28], 24);                      // bits a pixel
}

TEST(WaveLibraryPath, IsLibwaveInThePerUserLibraryDirectory) {
  const Path path = WaveLibraryPath();
  EXPECT_EQ(path, SystemDirectory() + "libwave.so");
  // An rfind from position 0 matches only at the start, so this checks that the path begins with
  // the data home's polvane/lib/libwave.so.
  EXPECT_EQ(path.rfind(std::string(std::getenv("XDG_DATA_HOME")) + "/polvane/lib/libwave.so", 0), 0u);
}

TEST(InstallWaveLibrary, WritesAMissingFileByteForByte) {
  const Path path = TempDirectory() + "install-missing.so";
  std::remove(path.c_str());
  EXPECT_EQ(InstallWaveLibrary(path, WaveLibraryBytes()), WaveInstall::kWritten);
  EXPECT_EQ(ReadWholeFile(path), AsBytes(WaveLibraryBytes()));
  EXPECT_TRUE(LoadsAsWaveLibrary(path));
  std::remove(path.c_str());
}

TEST(InstallWaveLibrary, LeavesALoadableLibraryUntouched) {
  // An older build of the library, say: it loads and has every entry point.
  const Bytes older = ReadWholeFile(POLVANE_WAVE_LIBRARY);
  const Path path = TempDirectory() + "install-existing.so";
  ASSERT_TRUE(WriteWholeFile(path, older));
  ::chmod(path.c_str(), 0600);
  // Inode, modification time and mode are taken before and after. A rename over the name would
  // change the inode, a rewrite would change the modification time, and either could lose the 0600
  // mode set above.
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  EXPECT_EQ(InstallWaveLibrary(path, WaveLibraryBytes()), WaveInstall::kKept);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(ReadWholeFile(path), older);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mode & 0777, 0600u);
  std::remove(path.c_str());
}

TEST(InstallWaveLibrary, ReplacesAFileThatDoesNotLoadAsTheLibrary) {
  const Bytes library = AsBytes(WaveLibraryBytes());
  // Each case fails the load test in its own way: empty, cut short half way, plain text rather
  // than ELF, or a real shared library that has none of the four entry points.
  const std::string truncated(library.begin(), library.begin() + library.size() / 2);
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty, as a full disk leaves it", ""},
      {"cut off half way by a crash", truncated},
      {"not a library", "an older library"},
      {"another library", AsText(ReadWholeFile(POLVANE_OTHER_LIBRARY))},
  };
  const Path folder = TempDirectory() + "install-replace/";
  std::filesystem::create_directories(folder);
  // The library gets a folder of its own, so counting the folder's entries after each case shows
  // whether a file written beside it was left over.
  const Path path = folder + "libwave.so";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteText(path, c.content));
    EXPECT_EQ(InstallWaveLibrary(path, WaveLibraryBytes()), WaveInstall::kReplaced);
    EXPECT_EQ(ReadWholeFile(path), library);
    EXPECT_TRUE(LoadsAsWaveLibrary(path));
    // Nothing but the library is left in its folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
  }
  std::filesystem::remove_all(folder);
}

TEST(InstallWaveLibrary, StartsAtOnceNeverSeeAPartlyWrittenLibrary) {
  // Several first starts at once: each one finds a complete library when
  // its install returns, and exactly one of them wrote it.
  const Path folder = TempDirectory() + "install-race/";
  // Cleared first so that the first process to arrive finds no file and has to write it.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const Path path = folder + "libwave.so";
  constexpr int kStarts = 6;
  std::vector<pid_t> children;
  for (int i = 0; i < kStarts; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // In the child, the exit code is 0 for written, 1 for kept, 2 for replaced or failed, and 3
    // when the file does not load afterwards. _exit skips the exit handlers and test reporting
    // copied from the parent.
    if (child == 0) {
      const WaveInstall outcome = InstallWaveLibrary(path, WaveLibraryBytes());
      const bool loads = LoadsAsWaveLibrary(path);
      ::_exit(!loads ? 3 : outcome == WaveInstall::kWritten ? 0 : outcome == WaveInstall::kKept ? 1 : 2);
    }
    children.push_back(child);
  }
  int written = 0;
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Only written or kept is allowed; replaced would mean a process found an unloadable file
    // under the name.
    EXPECT_LE(WEXITSTATUS(status), 1);
    if (WEXITSTATUS(status) == 0) ++written;
  }
  // Exactly one process took the free name. The others got kKept, either because the name was
  // already taken when they linked or because they found a loadable file.
  EXPECT_EQ(written, 1);
  EXPECT_EQ(ReadWholeFile(path), AsBytes(WaveLibraryBytes()));
  // A single entry means no process left its file-beside behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
  std::filesystem::remove_all(folder);
}

TEST(InstallWaveLibrary, UnwritablePlaceWritesNothing) {
  const Path path = TempDirectory() + "no-such-folder/libwave.so";
  // The folder does not exist, so nothing can be written beside the path and the result is
  // kFailed, not kKept.
  EXPECT_EQ(InstallWaveLibrary(path, WaveLibraryBytes()), WaveInstall::kFailed);
  EXPECT_FALSE(FileExists(path));
}

}  // namespace
