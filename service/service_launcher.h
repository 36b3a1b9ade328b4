// The program's side of its own parsing service: use the one of this user
// that answers on its Unix socket, or start polvane-service from beside the
// program on that socket and wait until it answers. A service started here
// ends with the program. The socket lies in a folder that only this user may
// enter, so no one else can stand in for the service or listen to it; the
// program never asks whatever listens on the service's TCP port.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

class ServiceLauncher {
 public:
  enum class Outcome {
    kFound,        // a service of this user already answers on the socket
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

  // Uses the service on the Unix socket `socketPath` when one of this user
  // accepts a connection there; otherwise ends a service this launcher
  // started before (it no longer answers) and starts `executable` with
  // "--socket PATH" (no shell, standard input from /dev/null, told to end when
  // the calling thread's process ends) and waits at most `waitMs` for it (or
  // another service that won the race to the socket) to answer.
  Outcome Ensure(const std::string& socketPath, const std::string& executable, int waitMs = 5000);

  // The process started here, or -1.
  pid_t child() const { return child_; }

 private:
  pid_t child_ = -1;
};

// True when a process of this user accepts a connection on the Unix socket
// at `socketPath`.
bool ServiceAnswers(const std::string& socketPath);

// The directory of the running executable (from /proc/self/exe), without a
// trailing "/"; empty when it cannot be read.
std::string ExecutableDirectory();

// Nothing when a folder of this `status` (from lstat) may hold the service's
// socket for user `uid`: a real folder (not a link) owned by `uid` that no
// one else may enter or change. Otherwise why not, in English.
std::optional<std::string> PrivateFolderProblem(const struct stat& status, uid_t uid);

// Makes the folder `path` (mode 0700) when it is missing, then checks it with
// PrivateFolderProblem: empty when it may be used, else why not.
std::string MakePrivateFolder(const std::string& path);

// Where the program's own service's socket lives: `runtimeDirectory`/polvane
// when a runtime directory is given (absolute), else `temporaryDirectory`/polvane-UID.
std::string ServiceFolderFor(const std::string& runtimeDirectory, const std::string& temporaryDirectory, uid_t uid);

// ServiceFolderFor this user, $XDG_RUNTIME_DIR and $TMPDIR (else /tmp).
std::string OwnServiceFolder();

// The socket of the program's own service: "service.sock" in ServiceFolderFor
// ($XDG_RUNTIME_DIR, $TMPDIR or /tmp, this user). When that folder cannot be
// used (someone else owns it, others may enter it), a fresh folder of this
// process's own in the temporary directory instead, and `note` says why.
std::string OwnServiceSocket(std::string& note);

// For the program and polvane-links: sends the requests for the program's
// own service (kServiceQueryPrefix) through its socket, and makes sure the
// service runs, starting polvane-service from beside the executable when
// nothing answers (again at a later call, when the service in use has gone,
// such as one that another instance of the program started and took with it
// when it ended). Call it from the thread that lives as long as the program:
// the service it starts ends with that thread. The returned launcher ends a
// service it started when it is destroyed. Says on standard error, once,
// when the usual socket folder could not be used.
ServiceLauncher& EnsureDefaultService();
