// The program's side of its own parsing service: use the one answering at
// the usual address, or start polvane-service from beside the program and
// wait until it answers. A service started here ends with the program.
#pragma once

#include <string>
#include <sys/types.h>

class ServiceLauncher {
 public:
  enum class Outcome {
    kFound,        // something already answers at the address
    kStarted,      // started here, and now answering
    kNotStarted,   // the executable could not be started, or ended at once
    kNoAnswer,     // started, but not answering within the wait; it was ended again
  };

  ServiceLauncher() = default;
  // Ends a service started here: SIGTERM, and SIGKILL when it has not ended
  // within two seconds.
  ~ServiceLauncher();
  ServiceLauncher(const ServiceLauncher&) = delete;
  ServiceLauncher& operator=(const ServiceLauncher&) = delete;

  // Uses the service at 127.0.0.1:`port` when it accepts a connection;
  // otherwise ends a service this launcher started before (it no longer
  // answers) and starts `executable` with "--listen 127.0.0.1:PORT" (no shell,
  // standard input from /dev/null, told to end when the calling thread's
  // process ends) and waits at most `waitMs` for it to accept.
  Outcome Ensure(int port, const std::string& executable, int waitMs = 5000);

  // The process started here, or -1.
  pid_t child() const { return child_; }

 private:
  pid_t child_ = -1;
};

// True when a TCP connection to 127.0.0.1:`port` is accepted.
bool ServiceAnswers(int port);

// The directory of the running executable (from /proc/self/exe), without a
// trailing "/"; empty when it cannot be read.
std::string ExecutableDirectory();

// For the program and polvane-links: makes sure the default service runs,
// starting polvane-service from beside the executable when nothing answers
// (again at a later call, when the service in use has gone, such as one that
// another instance of the program started and took with it when it ended).
// Call it from the thread that lives as long as the program: the service it
// starts ends with that thread. The returned launcher ends a service it
// started when it is destroyed.
ServiceLauncher& EnsureDefaultService();
