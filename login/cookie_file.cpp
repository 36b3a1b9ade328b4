#include "login/cookie_file.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system.h"
#include "service/service_launcher.h"

namespace {

constexpr std::string_view kPrefix = "login-";
constexpr std::string_view kSuffix = ".txt";

// The process id a cookie file's name holds; 0 when the name is not one.
pid_t OwnerOf(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return 0;
  name.remove_prefix(kPrefix.size());
  pid_t pid = 0;
  std::size_t digits = 0;
  for (; digits < name.size() && name[digits] >= '0' && name[digits] <= '9' && digits < 9; ++digits) {
    pid = pid * 10 + (name[digits] - '0');
  }
  return digits > 0 && digits < name.size() && name[digits] == '-' ? pid : 0;
}

}  // namespace

std::unique_ptr<CookieFile> CookieFile::Write(const std::string& folder, std::string_view text, std::string* error) {
  auto fail = [error](std::string reason) {
    if (error != nullptr) *error = std::move(reason);
    return nullptr;
  };
  const std::string problem = MakePrivateFolder(folder);
  if (!problem.empty()) return fail(problem);
  // A new file of the user's alone, never one planted under its name.
  const std::string_view parts[] = {text};
  std::string path = WriteNewFile(folder + "/", std::string(kPrefix) + std::to_string(::getpid()) + "-",
                                  kSuffix, parts, 0600);
  if (path.empty()) return fail("cannot write a file in " + folder + ": " + std::strerror(errno));
  return std::unique_ptr<CookieFile>(new CookieFile(std::move(path)));
}

CookieFile::~CookieFile() { ::unlink(path_.c_str()); }

std::string CookieFileFolder() { return OwnServiceFolder(); }

int RemoveLeftCookieFiles(const std::string& folder) {
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(directory)) {
    const pid_t owner = OwnerOf(entry->d_name);
    if (owner <= 0) continue;
    // A process that still runs (or one of another user's, which cannot be
    // asked) keeps its file.
    if (::kill(owner, 0) == 0 || errno == EPERM) continue;
    if (::unlinkat(::dirfd(directory), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(directory);
  return removed;
}
