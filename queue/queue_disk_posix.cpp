#include "queue/queue_disk.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

class PosixQueueDisk final : public QueueDisk {
 public:
  int Open(const Path& path, bool truncate) override {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0644);
    return file < 0 ? -errno : file;
  }

  std::int64_t WriteAt(int file, const void* data, std::size_t size, std::int64_t offset) override {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t wrote = ::pwrite(file, bytes + done, size - done, offset + static_cast<std::int64_t>(done));
      if (wrote < 0) {
        if (errno == EINTR) continue;
        return -errno;
      }
      if (wrote == 0) return -EIO;
      done += static_cast<std::size_t>(wrote);
    }
    return static_cast<std::int64_t>(done);
  }

  int Resize(int file, std::int64_t size) override {
    return ::ftruncate(file, size) == 0 ? 0 : -errno;
  }

  void Close(int file) override { ::close(file); }

  std::int64_t Size(const Path& path) override {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return -errno;
    return status.st_size;
  }

  int RenameNoReplace(const Path& from, const Path& to) override {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -errno;
    // A file system without the flag: a hard link fails when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) return -errno;
    ::unlink(from.c_str());
    return 0;
  }

  int WriteSmall(const Path& path, const std::string& content) override {
    const Path temporary = path + ".new";
    const int file = Open(temporary, true);
    if (file < 0) return file;
    const std::int64_t wrote = WriteAt(file, content.data(), content.size(), 0);
    ::close(file);
    if (wrote < 0) {
      ::unlink(temporary.c_str());
      return static_cast<int>(wrote);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
      const int error = -errno;
      ::unlink(temporary.c_str());
      return error;
    }
    return 0;
  }

  std::string ReadSmall(const Path& path) override {
    const Bytes bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
  }

  void Remove(const Path& path) override { ::unlink(path.c_str()); }

  bool Exists(const Path& path) override { return FileExists(path); }
};

}  // namespace

QueueDisk& SystemQueueDisk() {
  static PosixQueueDisk disk;
  return disk;
}
