/*
 * Starts other programs through posix_spawnp, either waiting for them (RunChild) or leaving them
 * running (BackgroundChild). Both build argv and a complete environment the same way, with
 * EnvironmentWith laying the requested changes over the inherited environ. RunChild wires standard
 * output and error to close-on-exec pipes, drains both with poll until each ends, then reaps the
 * child. BackgroundChild sends both streams to one log file and keeps only the pid, which Stop or
 * the destructor signals and reaps.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace {

// The process's environment with `changes` applied, as "NAME=value" texts.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // An entry with no '=' gives npos here, so the whole text is taken as its name.
    const std::string name = text.substr(0, text.find('='));
    bool changed = false;
    // Any inherited entry whose name appears among the changes is dropped, so a change replaces
    // the variable instead of adding a second entry; with PATH among the changes, the inherited
    // PATH entry is skipped and the new one is appended by the loop below.
    for (const auto& change : changes) changed = changed || change.first == name;
    if (!changed) entries.push_back(text);
  }
  for (const auto& [name, value] : changes) entries.push_back(name + "=" + value);
  return entries;
}

}  // namespace

ChildRun RunChild(const std::vector<std::string>& arguments, const ChildOptions& options) {
  ChildRun run;
  if (arguments.empty()) return run;
  int outPipe[2];
  int errPipe[2];
  // O_CLOEXEC keeps the pipe ends out of the child except where a dup2 below copies one onto fd 1
  // or 2, since the copy made by dup2 does not carry the flag.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return run;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.outputFile.empty()) {
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  // Standard error always goes to its pipe, even when standard output goes to a file.
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  if (!options.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> environment = EnvironmentWith(options.environment);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  // The parent's write ends must be closed next: the read loop sees end of file only once every
  // writer, the child included, has closed them.
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // Both pipes are read as they fill, so that neither can hold the child.
  pollfd pipes[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  char buffer[65536];
  // A failing poll, such as one interrupted by a signal, ends the reading early; otherwise it
  // waits with no time limit until both pipes are retired.
  while (open > 0 && ::poll(pipes, 2, -1) >= 0) {
    for (int i = 0; i < 2; ++i) {
      // A retired pipe has fd -1, which poll also ignores.
      if (pipes[i].fd < 0 || pipes[i].revents == 0) continue;
      const ssize_t got = ::read(pipes[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        // A read of 0 (end of file) or an error retires this pipe.
        pipes[i].fd = -1;
        --open;
      }
    }
  }
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  // Reading comes before waitpid, so a child blocked on a full pipe cannot stall the wait. When
  // the spawn failed there is no process to reap, and exitCode stays -1.
  if (spawned != 0) return run;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal reports -1, the same as one that never started.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

BackgroundChild::BackgroundChild(const std::vector<std::string>& arguments, const std::string& logFile,
                                 const std::vector<std::pair<std::string, std::string>>& environment) {
  // With no arguments pid_ stays 0, so Stop and the destructor do nothing.
  if (arguments.empty()) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // O_APPEND keeps earlier log content; mode 0600 applies only when the file is created.
  posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Standard error becomes a copy of fd 1, so this step must follow the open above.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> entries = EnvironmentWith(environment);
  std::vector<char*> envp;
  for (const std::string& entry : entries) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  // pid_ is set only on success, so a failed start leaves it 0.
  if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

BackgroundChild::~BackgroundChild() { Stop(SIGTERM); }

int BackgroundChild::Stop(int signal) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, signal);
  int status = 0;
  // waitpid is retried only while a signal interrupts it; any other failure ends the loop with
  // status still 0.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Clearing pid_ makes a later Stop, such as the destructor's, return -1 without signalling
  // again.
  pid_ = 0;
  return status;
}
