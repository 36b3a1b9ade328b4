#include "service/service_launcher.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "analysis/address_rows.h"
#include "service/service_port.h"

namespace {

// A loopback port nothing listens on right now.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Waits (at most a minute) until `done` holds.
template <typename Done>
bool WaitFor(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(ServiceLauncher, TheProgramsQueryPrefixPointsAtTheServicesPort) {
  EXPECT_EQ(std::string(kServiceQueryPrefix),
            "http://127.0.0.1:" + std::to_string(kServicePort) + "/parse.php?flag=&format=&kw=");
}

TEST(ServiceLauncher, StartsTheServiceOnceAndEndsIt) {
  const int port = FreePort();
  auto first = std::make_unique<ServiceLauncher>();
  ASSERT_EQ(first->Ensure(port, POLVANE_SERVICE_PATH), ServiceLauncher::Outcome::kStarted);
  EXPECT_GT(first->child(), 0);
  EXPECT_TRUE(ServiceAnswers(port));

  ServiceLauncher second;
  EXPECT_EQ(second.Ensure(port, POLVANE_SERVICE_PATH), ServiceLauncher::Outcome::kFound);
  EXPECT_EQ(second.child(), -1);

  first.reset();
  EXPECT_FALSE(ServiceAnswers(port));
}

TEST(ServiceLauncher, StartsTheServiceAgainWhenTheOneInUseHasGone) {
  // Another instance of the program started the service and ended with it.
  const int port = FreePort();
  auto other = std::make_unique<ServiceLauncher>();
  ASSERT_EQ(other->Ensure(port, POLVANE_SERVICE_PATH), ServiceLauncher::Outcome::kStarted);
  ServiceLauncher mine;
  EXPECT_EQ(mine.Ensure(port, POLVANE_SERVICE_PATH), ServiceLauncher::Outcome::kFound);
  other.reset();
  ASSERT_FALSE(ServiceAnswers(port));
  EXPECT_EQ(mine.Ensure(port, POLVANE_SERVICE_PATH), ServiceLauncher::Outcome::kStarted);
  EXPECT_TRUE(ServiceAnswers(port));

  // One of its own that died is replaced.
  const pid_t first = mine.child();
  ::kill(first, SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return !ServiceAnswers(port); }));
  EXPECT_EQ(mine.Ensure(port, POLVANE_SERVICE_PATH), ServiceLauncher::Outcome::kStarted);
  EXPECT_NE(mine.child(), first);
  EXPECT_TRUE(ServiceAnswers(port));
}

TEST(ServiceLauncher, ReportsAnExecutableThatCannotStart) {
  ServiceLauncher launcher;
  EXPECT_EQ(launcher.Ensure(FreePort(), testing::TempDir() + "no-such-polvane-service"),
            ServiceLauncher::Outcome::kNotStarted);
  EXPECT_EQ(launcher.child(), -1);
}

TEST(ServiceLauncher, TheServiceEndsWithTheProgramThatStartedIt) {
  const int port = FreePort();
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t program = ::fork();
  if (program == 0) {
    // A program that starts the service and ends without cleaning up.
    ServiceLauncher* launcher = new ServiceLauncher();
    const char started = launcher->Ensure(port, POLVANE_SERVICE_PATH) == ServiceLauncher::Outcome::kStarted;
    (void)!::write(report[1], &started, 1);
    ::_exit(0);
  }
  ::close(report[1]);
  char started = 0;
  ASSERT_EQ(::read(report[0], &started, 1), 1);
  ::close(report[0]);
  EXPECT_TRUE(started);
  ::waitpid(program, nullptr, 0);
  EXPECT_TRUE(WaitFor([port] { return !ServiceAnswers(port); }));
}

TEST(ServiceLauncher, FindsTheExecutablesDirectory) {
  const std::string directory = ExecutableDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.front(), '/');
  EXPECT_NE(directory.back(), '/');
}

}  // namespace
