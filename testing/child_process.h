// Test support: running another program (a tool such as ffmpeg, or one of
// Polvane's own) and collecting what it wrote.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ChildRun {
  int exitCode = -1;  // -1 when it could not start or did not exit by itself
  std::string out;    // standard output, unless it went to a file
  std::string err;    // standard error
};

struct ChildOptions {
  std::string directory;  // where it runs; empty: here
  // Variables set (or replaced) for it alone.
  std::vector<std::pair<std::string, std::string>> environment;
  std::string outputFile;  // when given, its standard output goes there
};

// Runs `arguments` (the program is looked up on PATH unless it names a path)
// with standard input from /dev/null, and waits for it to end.
ChildRun RunChild(const std::vector<std::string>& arguments, const ChildOptions& options = {});

// Another program left running while the test goes on (a server): standard
// input from /dev/null, standard output and error appended to `logFile`.
// Ended with SIGTERM (and waited for) when the object goes, unless it has
// ended already.
class BackgroundChild {
 public:
  BackgroundChild(const std::vector<std::string>& arguments, const std::string& logFile,
                  const std::vector<std::pair<std::string, std::string>>& environment = {});
  ~BackgroundChild();
  BackgroundChild(const BackgroundChild&) = delete;
  BackgroundChild& operator=(const BackgroundChild&) = delete;

  // Its process id; 0 when it could not be started.
  int pid() const { return pid_; }
  // Sends `signal` and waits until it has ended; its wait status (-1 when it
  // was not running).
  int Stop(int signal);

 private:
  int pid_ = 0;
};
