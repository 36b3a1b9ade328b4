/*
 * Opens the service's listening socket, either TCP or a Unix socket guarded by a lock file, and
 * owns its descriptors until Close. Tcp resolves the host and binds the first address that accepts
 * bind and listen. It then records the real port and the host names that refer to this listener.
 * Unix refuses to replace anything that is not a socket and takes an exclusive lock on a file
 * beside the path, then replaces a socket left there. Failures leave the object closed with
 * `error_` set; nothing is thrown.
 */
#include "service/listen_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "service/request_policy.h"

namespace {

constexpr int kBacklog = 512;

// Reads errno when called, so it must run before any other call that can change it.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// The addresses of this machine's network interfaces, as text.
std::vector<std::string> InterfaceAddresses() {
  std::vector<std::string> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  // Entries with no address are skipped. Only IPv4 and IPv6 entries become text; other families
  // are left out.
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr) continue;
    char text[INET6_ADDRSTRLEN] = {};
    const int family = entry->ifa_addr->sa_family;
    const void* bytes = nullptr;
    if (family == AF_INET) bytes = &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
    if (family == AF_INET6) bytes = &reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
    if (bytes != nullptr && ::inet_ntop(family, bytes, text, sizeof text) != nullptr) addresses.emplace_back(text);
  }
  ::freeifaddrs(list);
  return addresses;
}

std::string MachineName() {
  char name[HOST_NAME_MAX + 1] = {};
  // One byte is held back and the buffer starts zeroed, so the name stays terminated even if it
  // fills the buffer.
  return ::gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
}

// True when something other than a socket is at `path`: someone's file,
// which a service never replaces.
bool HoldsOtherThanASocket(const std::string& path) {
  struct stat existing {};
  // lstat does not follow links, so a symbolic link counts as something other than a socket. A
  // path that does not exist gives false.
  return ::lstat(path.c_str(), &existing) == 0 && !S_ISSOCK(existing.st_mode);
}

// Returns the port the socket really got, which differs from the request when port 0 asked for a
// free one. Returns 0 if the port cannot be read.
int BoundPort(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return 0;
}

}  // namespace

ListenSocket::~ListenSocket() { Close(); }

ListenSocket::ListenSocket(ListenSocket&& other) noexcept { *this = std::move(other); }

ListenSocket& ListenSocket::operator=(ListenSocket&& other) noexcept {
  if (this != &other) {
    Close();
    // The source is left with -1 descriptors and an empty path, so its destructor closes and
    // removes nothing.
    fd_ = std::exchange(other.fd_, -1);
    lockFd_ = std::exchange(other.lockFd_, -1);
    port_ = std::exchange(other.port_, 0);
    path_ = std::move(other.path_);
    other.path_.clear();
    ownHosts_ = std::move(other.ownHosts_);
    error_ = std::move(other.error_);
  }
  return *this;
}

void ListenSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  // The file goes while the lock is still held, so that no newer service's
  // socket is removed.
  if (fd_ >= 0 && !path_.empty()) ::unlink(path_.c_str());
  if (lockFd_ >= 0) ::close(lockFd_);
  fd_ = -1;
  lockFd_ = -1;
}

ListenSocket ListenSocket::Tcp(const std::string& host, int port) {
  ListenSocket listener;
  std::string bare = host;
  // "[::1]" becomes "::1", because getaddrinfo takes IPv6 literals without brackets.
  if (bare.size() > 1 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // With an empty host, AI_PASSIVE gives wildcard addresses. AI_NUMERICSERV matches the port given
  // as digits.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int code = ::getaddrinfo(bare.empty() ? nullptr : bare.c_str(), service.c_str(), &hints, &found); code != 0) {
    listener.error_ = "cannot resolve " + host + ": " + ::gai_strerror(code);
    return listener;
  }
  // Stops at the first entry that binds and listens. A failed entry's message stays in error_ only
  // until a later success clears it at the end.
  for (const addrinfo* entry = found; entry != nullptr && listener.fd_ < 0; entry = entry->ai_next) {
    const int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, entry->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, entry->ai_addr, entry->ai_addrlen) != 0 || ::listen(fd, kBacklog) != 0) {
      listener.error_ = Errno("cannot listen on " + host + ":" + service);
      ::close(fd);
      continue;
    }
    listener.fd_ = fd;
  }
  ::freeaddrinfo(found);
  if (listener.fd_ < 0) return listener;
  listener.port_ = BoundPort(listener.fd_);
  listener.ownHosts_ = OwnHosts(bare, listener.port_, InterfaceAddresses(), MachineName());
  listener.error_.clear();
  return listener;
}

ListenSocket ListenSocket::Unix(const std::string& path) {
  ListenSocket listener;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must hold the path plus its terminating zero, which memcpy copies along with it
  // (size()+1).
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    listener.error_ = "the socket path is empty or too long: " + path;
    return listener;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const std::string notASocket = path + " exists and is not a socket; it is left as it is";
  // Checked before a lock file is made beside it, and again under the lock.
  if (HoldsOtherThanASocket(path)) {
    listener.error_ = notASocket;
    return listener;
  }
  const std::string lockPath = path + ".lock";
  // O_NOFOLLOW makes the open fail if the lock path is a symbolic link. On any later failure the
  // lock descriptor stays with the returned listener until it is destroyed.
  listener.lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (listener.lockFd_ < 0) {
    listener.error_ = Errno("cannot open " + lockPath);
    return listener;
  }
  // LOCK_NB fails at once instead of waiting when another process holds the lock, and that case
  // gets its own message.
  if (::flock(listener.lockFd_, LOCK_EX | LOCK_NB) != 0) {
    listener.error_ = errno == EWOULDBLOCK ? "another service already listens on " + path
                                           : Errno("cannot lock " + lockPath);
    return listener;
  }
  // A socket left there belongs to a service that is gone; anything else
  // there is someone's file, never removed.
  if (HoldsOtherThanASocket(path)) {
    listener.error_ = notASocket;
    return listener;
  }
  ::unlink(path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    listener.error_ = Errno("cannot make a socket");
    return listener;
  }
  // The folder keeps others out; the socket's own mode says the same.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::chmod(path.c_str(), 0600) != 0 ||
      ::listen(fd, kBacklog) != 0) {
    listener.error_ = Errno("cannot listen on " + path);
    ::close(fd);
    return listener;
  }
  listener.fd_ = fd;
  // path_ is set only on success, so Close removes only a socket this listener bound.
  listener.path_ = path;
  return listener;
}
