// Test program: fetches its argument with no time to wait and returns from
// main at once. At the very end of the exit it checks that no other thread of
// the process is left: exit code 3 when one is.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>

#include "fetch/fetch_page.h"

namespace {

int Threads() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(tasks);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // Registered before any fetch: runs after the fetch code's own exit work.
  std::atexit([] {
    if (Threads() != 1) ::_exit(3);
  });
  Text address = argv[1];
  FetchOptions options;
  options.timeLimit = 0;
  FetchPage(address, options);
  return 0;
}
