#include "queue/queue_disk.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system.h"

namespace {

constexpr char kNoteName[] = "user.polvane.download";
constexpr std::size_t kSmallLimit = std::size_t{1} << 20;

std::int64_t WriteAll(int file, const char* bytes, std::size_t size, std::int64_t offset) {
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

class PosixQueueDisk final : public QueueDisk {
 public:
  int OpenPart(const Path& path, bool create) override {
    const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0);
    const int file = ::open(path.c_str(), flags, 0644);
    if (file < 0) return -errno;
    struct stat status {};
    int problem = 0;
    if (::fstat(file, &status) != 0) {
      problem = -errno;
    } else if (!S_ISREG(status.st_mode)) {
      problem = -EISDIR;
    } else if (status.st_nlink != 1) {
      problem = -EMLINK;
    } else if (status.st_uid != ::geteuid()) {
      problem = -EPERM;
    } else if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
      problem = errno == EWOULDBLOCK ? -EWOULDBLOCK : -errno;
    }
    if (problem != 0) {
      ::close(file);
      return problem;
    }
    return file;
  }

  std::int64_t WriteAt(int file, const void* data, std::size_t size, std::int64_t offset) override {
    return WriteAll(file, static_cast<const char*>(data), size, offset);
  }

  int Resize(int file, std::int64_t size) override {
    return ::ftruncate(file, size) == 0 ? 0 : -errno;
  }

  void Close(int file) override { ::close(file); }

  std::int64_t Size(const Path& path) override {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return -errno;
    return status.st_size;
  }

  int RenameNoReplace(const Path& from, const Path& to) override { return ::RenameNoReplace(from, to); }

  int WriteSmall(const Path& path, const std::string& content) override {
    const std::string_view parts[] = {content};
    return WriteFileBeside(path, parts, true);
  }

  int OverwriteSmall(const Path& path, const std::string& content) override {
    const int file = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) return -errno;
    struct stat status {};
    int result = 0;
    if (::fstat(file, &status) != 0) {
      result = -errno;
    } else if (!S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) < content.size()) {
      result = -EFBIG;
    } else {
      std::string padded = content;
      padded.resize(static_cast<std::size_t>(status.st_size), ' ');
      const std::int64_t wrote = WriteAll(file, padded.data(), padded.size(), 0);
      if (wrote < 0) result = static_cast<int>(wrote);
    }
    ::close(file);
    return result;
  }

  std::string ReadSmall(const Path& path) override {
    std::string content;
    return ReadWhole(path, kSmallLimit, content) == 0 ? content : std::string();
  }

  int ReadWhole(const Path& path, std::size_t limit, std::string& content) override {
    content.clear();
    const int file = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) return -errno;
    int result = 0;
    char buffer[16384];
    for (;;) {
      const ssize_t got = ::read(file, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        result = -errno;
        break;
      }
      if (got == 0) break;
      if (content.size() + static_cast<std::size_t>(got) > limit) {
        result = -EFBIG;
        break;
      }
      content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(file);
    if (result != 0) content.clear();
    return result;
  }

  void Remove(const Path& path) override { ::unlink(path.c_str()); }

  bool Exists(const Path& path) override {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
  }

  bool WriteNote(const Path& path, const std::string& note) override {
    return ::lsetxattr(path.c_str(), kNoteName, note.data(), note.size(), 0) == 0;
  }

  std::string ReadNote(const Path& path) override {
    char note[4096];
    const ssize_t size = ::lgetxattr(path.c_str(), kNoteName, note, sizeof note);
    return size > 0 ? std::string(note, static_cast<std::size_t>(size)) : std::string();
  }
};

}  // namespace

QueueDisk& SystemQueueDisk() {
  static PosixQueueDisk disk;
  return disk;
}
