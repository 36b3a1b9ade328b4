#include "service/cookie_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "service/service_launcher.h"

namespace {

constexpr std::string_view kOwnPrefix = "service-";

// Removes the plain files in `folder`, then the folder; links are removed,
// never followed.
void RemoveFolder(const std::string& folder) {
  if (DIR* listing = ::opendir(folder.c_str())) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : names) ::unlink((folder + "/" + name).c_str());
  }
  ::rmdir(folder.c_str());
}

// True while a process of that number runs (or belongs to someone else).
bool Running(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

ExtractorCookieFile::~ExtractorCookieFile() { ::unlink(path_.c_str()); }

int SweepCookieFolders(const std::string& base) {
  DIR* listing = ::opendir(base.c_str());
  if (listing == nullptr) return 0;
  std::vector<std::string> gone;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.rfind(kOwnPrefix, 0) != 0) continue;
    const std::string number = name.substr(kOwnPrefix.size());
    char* end = nullptr;
    const long pid = std::strtol(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0' || pid <= 0) continue;
    if (pid == ::getpid() || !Running(static_cast<pid_t>(pid))) gone.push_back(base + "/" + name);
  }
  ::closedir(listing);
  for (const std::string& folder : gone) RemoveFolder(folder);
  return static_cast<int>(gone.size());
}

CookieFolder::CookieFolder(std::string base) {
  error_ = MakePrivateFolder(base);
  if (!error_.empty()) return;
  SweepCookieFolders(base);
  path_ = base + "/" + std::string(kOwnPrefix) + std::to_string(::getpid());
  error_ = MakePrivateFolder(path_);
}

CookieFolder::~CookieFolder() {
  if (!path_.empty()) RemoveFolder(path_);
}

std::unique_ptr<ExtractorCookieFile> CookieFolder::Write(std::string_view text, std::string& error) {
  if (!ready()) {
    error = error_;
    return nullptr;
  }
  const std::string path = path_ + "/analysis-" + std::to_string(++count_) + ".txt";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = "cannot make " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  auto file = std::make_unique<ExtractorCookieFile>(path);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + written, text.size() - written);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error = "cannot write " + path + ": " + std::strerror(errno);
      ::close(fd);
      return nullptr;
    }
    written += static_cast<std::size_t>(wrote);
  }
  if (::close(fd) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return file;
}

std::string DefaultCookieBase() {
  const std::string folder = OwnServiceFolder();
  MakePrivateFolder(folder);  // a failure shows when the base is made in it
  return folder + "/cookies";
}
