/*
 * Tests the launcher against the real service executable at POLVANE_SERVICE_PATH, each on a socket
 * in a fresh folder so tests do not see one another's services. They cover a first start and reuse
 * by a second launcher, a fresh start after the service in use has gone or was killed, an
 * executable that cannot start, the service ending with a parent that exits without cleanup, and
 * two launchers racing for one socket. The folder helpers are checked on constructed stat values
 * and on real temporary folders.
 */
#include "service/service_launcher.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "analysis/address_rows.h"
#include "service/service_port.h"
#include "testing/wait_for.h"

namespace {

// A socket path in a fresh folder of this test's own.
std::string FreshSocket() {
  // The pid plus a counter keeps each call's folder distinct within one run and from other test
  // processes running at once.
  static int count = 0;
  const std::string folder =
      testing::TempDir() + "launcher-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
  ::mkdir(folder.c_str(), 0700);
  return folder + "/service.sock";
}

TEST(ServiceLauncher, TheProgramsQueryPrefixPointsAtTheServicesPort) {
  EXPECT_EQ(std::string(kServiceQueryPrefix),
            "http://127.0.0.1:" + std::to_string(kServicePort) + "/parse.php?flag=&format=&kw=");
}

TEST(ServiceLauncher, StartsTheServiceOnceAndEndsIt) {
  const std::string path = FreshSocket();
  auto first = std::make_unique<ServiceLauncher>();
  // kStarted rather than kFound holds because nothing can answer in a folder made a moment ago.
  ASSERT_EQ(first->Ensure(path, POLVANE_SERVICE_PATH), ServiceLauncher::Outcome::kStarted);
  EXPECT_GT(first->child(), 0);
  EXPECT_TRUE(ServiceAnswers(path));

  ServiceLauncher second;
  // The second launcher finds the first one's service and forks nothing, so its child() stays -1.
  EXPECT_EQ(second.Ensure(path, POLVANE_SERVICE_PATH), ServiceLauncher::Outcome::kFound);
  EXPECT_EQ(second.child(), -1);

  // Destroying the launcher sends SIGTERM and waits for the child, so the socket has stopped
  // answering by the next line.
  first.reset();
  EXPECT_FALSE(ServiceAnswers(path));
}

TEST(ServiceLauncher, StartsTheServiceAgainWhenTheOneInUseHasGone) {
  // Another instance of the program started the service and ended with it.
  const std::string path = FreshSocket();
  auto other = std::make_unique<ServiceLauncher>();
  ASSERT_EQ(other->Ensure(path, POLVANE_SERVICE_PATH), ServiceLauncher::Outcome::kStarted);
  ServiceLauncher mine;
  EXPECT_EQ(mine.Ensure(path, POLVANE_SERVICE_PATH), ServiceLauncher::Outcome::kFound);
  // Only `other` started the service; `mine` merely found it, so ending `other` takes the service
  // from `mine` too.
  other.reset();
  ASSERT_FALSE(ServiceAnswers(path));
  // With nothing answering, mine starts a service of its own.
  EXPECT_EQ(mine.Ensure(path, POLVANE_SERVICE_PATH), ServiceLauncher::Outcome::kStarted);
  EXPECT_TRUE(ServiceAnswers(path));

  // One of its own that died is replaced.
  const pid_t first = mine.child();
  ::kill(first, SIGKILL);
  // The kill is asynchronous, so the test polls until connecting fails before asking again.
  ASSERT_TRUE(WaitFor([&] { return !ServiceAnswers(path); }, std::chrono::minutes(1)));
  // Ensure finds no answer, kills and reaps the dead child_ it still holds, and starts a new one,
  // so the pid changes.
  EXPECT_EQ(mine.Ensure(path, POLVANE_SERVICE_PATH), ServiceLauncher::Outcome::kStarted);
  EXPECT_NE(mine.child(), first);
  EXPECT_TRUE(ServiceAnswers(path));
}

TEST(ServiceLauncher, ReportsAnExecutableThatCannotStart) {
  ServiceLauncher launcher;
  // execv fails in the child, which exits 127; Ensure reaps it and, with nothing else on the
  // socket, waits out the rest of the 5000 ms before answering kNotStarted.
  EXPECT_EQ(launcher.Ensure(FreshSocket(), testing::TempDir() + "no-such-polvane-service"),
            ServiceLauncher::Outcome::kNotStarted);
  EXPECT_EQ(launcher.child(), -1);
}

TEST(ServiceLauncher, TheServiceEndsWithTheProgramThatStartedIt) {
  const std::string path = FreshSocket();
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  // The forked child acts as the program; one byte through the pipe tells whether its Ensure
  // started the service.
  const pid_t program = ::fork();
  if (program == 0) {
    // A program that starts the service and ends without cleaning up.
    ServiceLauncher* launcher = new ServiceLauncher();
    const char started = launcher->Ensure(path, POLVANE_SERVICE_PATH) == ServiceLauncher::Outcome::kStarted;
    (void)!::write(report[1], &started, 1);
    ::_exit(0);
  }
  ::close(report[1]);
  char started = 0;
  // The blocking read also makes the parent wait until the child's Ensure has finished.
  ASSERT_EQ(::read(report[0], &started, 1), 1);
  ::close(report[0]);
  EXPECT_TRUE(started);
  ::waitpid(program, nullptr, 0);
  // The service gets SIGTERM when that process exits; the poll allows up to a minute for it to
  // shut down.
  EXPECT_TRUE(WaitFor([path] { return !ServiceAnswers(path); }, std::chrono::minutes(1)));
}

TEST(ServiceLauncher, FindsTheExecutablesDirectory) {
  const std::string directory = ExecutableDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.front(), '/');
  EXPECT_NE(directory.back(), '/');
}

TEST(ServiceLauncher, TwoProgramsStartingAtOnceShareOneService) {
  const std::string socket = FreshSocket();
  ServiceLauncher first;
  ServiceLauncher second;
  ServiceLauncher::Outcome outcomes[2];
  // Both calls may fork at once; one service binds the socket, and a launcher whose child lost the
  // race sees the winner answer and reports kFound, so either outcome is accepted.
  std::thread other([&] { outcomes[1] = second.Ensure(socket, POLVANE_SERVICE_PATH); });
  outcomes[0] = first.Ensure(socket, POLVANE_SERVICE_PATH);
  other.join();
  for (const ServiceLauncher::Outcome outcome : outcomes) {
    EXPECT_TRUE(outcome == ServiceLauncher::Outcome::kStarted || outcome == ServiceLauncher::Outcome::kFound);
  }
  EXPECT_TRUE(ServiceAnswers(socket));
}

TEST(PrivateFolderProblem, AcceptsOnlyARealFolderOfTheUserThatNoOneElseMayEnter) {
  // Only st_mode and st_uid are filled in, the two fields PrivateFolderProblem reads.
  const auto status = [](mode_t mode, uid_t owner) {
    struct stat made {};
    made.st_mode = mode;
    made.st_uid = owner;
    return made;
  };
  const struct {
    const char* name;
    struct stat status;
    bool usable;
  } rows[] = {
      {"own and closed", status(S_IFDIR | 0700, 1000), true},
      {"others may read", status(S_IFDIR | 0755, 1000), false},
      {"group may enter", status(S_IFDIR | 0710, 1000), false},
      {"everyone may write", status(S_IFDIR | 01777, 1000), false},
      {"another user's", status(S_IFDIR | 0700, 65534), false},
      {"a symbolic link", status(S_IFLNK | 0777, 1000), false},
      {"a file", status(S_IFREG | 0600, 1000), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row but "another user's" has owner 1000, the uid asked about, so the mode and file
    // type decide the other rows.
    EXPECT_EQ(!PrivateFolderProblem(row.status, 1000).has_value(), row.usable);
  }
}

TEST(MakePrivateFolder, MakesAClosedFolderAndRefusesOneOthersReach) {
  const std::string base = testing::TempDir() + "private-folder-" + std::to_string(::getpid());
  ::mkdir(base.c_str(), 0700);
  EXPECT_EQ(MakePrivateFolder(base + "/new"), "");
  struct stat made {};
  ASSERT_EQ(::lstat((base + "/new").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0700u);
  // The second call hits EEXIST and the existing folder still passes, so repeating the call is
  // harmless.
  EXPECT_EQ(MakePrivateFolder(base + "/new"), "");  // again: still fine

  ::mkdir((base + "/open").c_str(), 0700);
  ::chmod((base + "/open").c_str(), 0777);
  // The chmod above is needed because mkdir's mode is narrowed by the umask; at 0777 the folder
  // fails on its group and other bits.
  EXPECT_NE(MakePrivateFolder(base + "/open").find("other users may enter it"), std::string::npos);
  ASSERT_EQ(::symlink((base + "/new").c_str(), (base + "/link").c_str()), 0);
  // The link points at a good folder, yet lstat sees the link itself and it is refused.
  EXPECT_NE(MakePrivateFolder(base + "/link").find("symbolic link"), std::string::npos);
  // Only root can give a folder to uid 65534, so this case runs only as root.
  if (::geteuid() == 0) {
    ::mkdir((base + "/foreign").c_str(), 0700);
    ASSERT_EQ(::chown((base + "/foreign").c_str(), 65534, 65534), 0);
    EXPECT_NE(MakePrivateFolder(base + "/foreign").find("belongs to user 65534"), std::string::npos);
  }
  // unlink removes the link and rmdir the folders; each call fails harmlessly on the kind it does
  // not fit, and "/foreign" exists only when run as root.
  for (const char* name : {"/new", "/open", "/link", "/foreign"}) {
    ::unlink((base + name).c_str());
    ::rmdir((base + name).c_str());
  }
  ::rmdir(base.c_str());
  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user was not tried: only root can give one to nobody";
}

TEST(ServiceFolderFor, PrefersTheRuntimeDirectory) {
  EXPECT_EQ(ServiceFolderFor("/run/user/1000", "/tmp", 1000), "/run/user/1000/polvane");
  EXPECT_EQ(ServiceFolderFor("", "/tmp", 1000), "/tmp/polvane-1000");
  // A relative runtime directory is ignored just like an empty one.
  EXPECT_EQ(ServiceFolderFor("relative/dir", "/var/tmp", 0), "/var/tmp/polvane-0");
}

TEST(OwnServiceSocket, UsesAFolderOfItsOwnWhenTheUsualOneIsNotPrivate) {
  const std::string runtime = testing::TempDir() + "runtime-" + std::to_string(::getpid());
  ::mkdir(runtime.c_str(), 0700);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedValue = saved != nullptr ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::string note;
  // The first call makes runtime/polvane with mode 0700 and uses it, with no note.
  EXPECT_EQ(OwnServiceSocket(note), runtime + "/polvane/service.sock");
  EXPECT_EQ(note, "");
  ::chmod((runtime + "/polvane").c_str(), 0755);
  // With the folder now open to others, the same call refuses it and falls back to a mkdtemp
  // folder, and the refusal reaches the note.
  const std::string elsewhere = OwnServiceSocket(note);
  EXPECT_NE(elsewhere, runtime + "/polvane/service.sock");
  EXPECT_NE(note.find("other users may enter it"), std::string::npos) << note;
  struct stat own {};
  const std::string ownFolder = elsewhere.substr(0, elsewhere.rfind('/'));
  ASSERT_EQ(::lstat(ownFolder.c_str(), &own), 0);
  // The fallback folder itself must pass the same privacy check.
  EXPECT_FALSE(PrivateFolderProblem(own, ::geteuid()));
  ::rmdir(ownFolder.c_str());
  ::rmdir((runtime + "/polvane").c_str());
  ::rmdir(runtime.c_str());
  // XDG_RUNTIME_DIR is restored, or removed, so later tests see the environment they started with.
  if (saved != nullptr) {
    ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
