#include "extractor/zip_member.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct MemberCloser {
  void operator()(zip_file_t* member) const { zip_fclose(member); }
};

ZipUnpack Failed(std::string why) { return ZipUnpack{false, std::move(why)}; }

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

ZipUnpack UnpackZipMember(std::string_view archive, const std::string& name, const std::string& to,
                          std::uint64_t maxBytes, unsigned mode) {
  zip_error_t error;
  zip_error_init(&error);
  // The source does not own the bytes (freep 0); the archive owns the source once opened.
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  if (source == nullptr) {
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Failed("the archive cannot be read: " + why);
  }
  std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!zip) {
    zip_source_free(source);
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Failed("the archive cannot be read: " + why);
  }
  zip_error_fini(&error);
  const zip_int64_t index = zip_name_locate(zip.get(), name.c_str(), 0);
  if (index < 0) return Failed("the archive holds no " + name);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
    return Failed("the archive's " + name + " cannot be read");
  }
  if (stat.size > maxBytes) return Failed("the archive's " + name + " is larger than allowed");
  std::unique_ptr<zip_file_t, MemberCloser> member(zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(index), 0));
  if (!member) return Failed(std::string("the archive's ") + name + " cannot be read: " + zip_strerror(zip.get()));

  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return Failed("cannot make " + to + ": " + std::strerror(errno));
  const auto fail = [&](std::string why) {
    ::close(fd);
    ::unlink(to.c_str());
    return Failed(std::move(why));
  };
  std::unique_ptr<char[]> buffer(new char[1 << 16]);
  std::uint64_t total = 0;
  for (;;) {
    // A member whose bytes do not match its CRC fails its last read.
    const zip_int64_t got = zip_fread(member.get(), buffer.get(), 1 << 16);
    if (got < 0) return fail("the archive's " + name + " is damaged: " + zip_file_strerror(member.get()));
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    if (total > maxBytes) return fail("the archive's " + name + " is larger than allowed");
    if (!WriteAll(fd, buffer.get(), static_cast<std::size_t>(got))) {
      return fail("cannot write " + to + ": " + std::strerror(errno));
    }
  }
  if (total != stat.size) return fail("the archive's " + name + " is cut short");
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return fail("cannot write " + to + ": " + std::strerror(errno));
  if (::close(fd) != 0) {
    ::unlink(to.c_str());
    return Failed("cannot write " + to + ": " + std::strerror(errno));
  }
  return ZipUnpack{true, {}};
}
