#include "service/client_presence.h"

#include <poll.h>

namespace {

thread_local int watched = -1;

}  // namespace

ClientWatch::ClientWatch(int fd) : previous_(watched) { watched = fd; }

ClientWatch::~ClientWatch() { watched = previous_; }

bool ClientHasLeft() {
  if (watched < 0) return false;
  pollfd probe{watched, POLLRDHUP, 0};
  if (::poll(&probe, 1, 0) <= 0) return false;
  return (probe.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}
