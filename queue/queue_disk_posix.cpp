#include "queue/queue_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/no_replace.h"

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

  int RenameNoReplace(const Path& from, const Path& to) override { return ::RenameNoReplace(from, to); }

  int WriteSmall(const Path& path, const std::string& content) override {
    const std::string_view parts[] = {content};
    return WriteFileBeside(path, parts, true);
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
