/*
 * Turns SIGINT and SIGTERM into a call on a watcher thread. The constructor blocks both signals
 * and reads them through a signalfd. An eventfd lets the destructor wake and join that thread
 * before the descriptors close and the previous mask returns.
 */
#include "cli/stop_signals.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

StopSignals::StopSignals(std::function<void()> onStop) : onStop_(std::move(onStop)) {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &stops, &previous_);
  // The signals must already be blocked at this point; otherwise their default action would end
  // the process instead of queuing them for the signalfd.
  signals_ = ::signalfd(-1, &stops, SFD_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC);
  // If either descriptor failed, no thread starts: the signals stay blocked until destruction and
  // onStop is never called.
  if (signals_ < 0 || wake_ < 0) return;
  watching_ = std::thread([this] {
    pollfd watched[2] = {{signals_, POLLIN, 0}, {wake_, POLLIN, 0}};
    // Only EINTR keeps the loop going after a failed poll; any other poll error ends the thread.
    while (::poll(watched, 2, -1) >= 0 || errno == EINTR) {
      // The wake descriptor is checked first, so a signal pending at shutdown is not acted on.
      if (watched[1].revents != 0) return;
      if (watched[0].revents == 0) continue;
      signalfd_siginfo info{};
      if (::read(signals_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
      // exchange returns the previous number, so onStop runs only for the first signal. Later
      // signals just replace the stored number.
      if (received_.exchange(static_cast<int>(info.ssi_signo)) == 0 && onStop_) onStop_();
    }
  });
}

StopSignals::~StopSignals() {
  if (watching_.joinable()) {
    // Adding 1 to the eventfd wakes the poll. The join comes before the closes, so the thread
    // never polls a closed descriptor.
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    watching_.join();
  }
  if (signals_ >= 0) ::close(signals_);
  if (wake_ >= 0) ::close(wake_);
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}
