#include "testing/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

std::optional<bool> CheckUnprivileged(const std::string& path, const std::function<bool()>& check) {
  if (::geteuid() != 0) return check();
  if (::chown(path.c_str(), kNobodyId, kNobodyId) != 0) return std::nullopt;
  int report[2];
  if (::pipe(report) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(report[0]);
    if (::setgroups(0, nullptr) == 0 && ::setgid(kNobodyId) == 0 && ::setuid(kNobodyId) == 0) {
      const char outcome = check() ? '1' : '0';
      (void)!::write(report[1], &outcome, 1);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  char outcome = 0;
  const bool reported = ::read(report[0], &outcome, 1) == 1;
  ::close(report[0]);
  ::waitpid(child, nullptr, 0);
  if (!reported) return std::nullopt;
  return outcome == '1';
}
