#include "service/service_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <mutex>
#include <unordered_map>

#include "service/answer_writer.h"
#include "service/client_presence.h"
#include "service/http_answer.h"
#include "service/listen_socket.h"
#include "service/parse_service.h"
#include "service/peer_limit.h"
#include "service/request_body.h"
#include "service/request_head.h"
#include "service/request_policy.h"
#include "service/task_pool.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSendSliceMs = 100;
constexpr std::size_t kReadPiece = 16u << 10;

// Who is on the other end: the address of a TCP peer, the user of a Unix one.
std::string PeerOf(int fd, bool local) {
  if (local) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return "user ?";
    return "user " + std::to_string(credentials.uid);
  }
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return "?";
  char text[INET6_ADDRSTRLEN] = {};
  const void* bytes = address.ss_family == AF_INET6
                          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr)
                          : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&address)->sin_addr);
  return ::inet_ntop(address.ss_family, bytes, text, sizeof text) != nullptr ? text : "?";
}

// One accepted connection; closing it gives its place back.
struct Connection {
  Connection(int fd, std::string peer, PeerLimit& limit) : fd(fd), peer(std::move(peer)), limit(limit) {}
  ~Connection() {
    ::close(fd);
    limit.Remove(peer);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const int fd;
  const std::string peer;
  PeerLimit& limit;
};

// A connection whose request head, or the body after it, is still arriving.
struct Pending {
  std::unique_ptr<Connection> connection;
  std::string received;
  Clock::time_point deadline;
  std::optional<RequestHead> head;  // once the head has been read and accepted
  std::size_t headEnd = 0;          // where the body starts in `received`
  std::size_t bodyEnd = 0;          // where it ends
};

constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

// Sends a short answer without waiting and lets the connection go. What the
// client sent beyond its head is read away first, so that closing does not
// reset the connection before the answer has been read.
void SendAndDrop(std::unique_ptr<Connection> connection, const std::string& response) {
  (void)!::send(connection->fd, response.data(), response.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::shutdown(connection->fd, SHUT_WR);
  char sink[4096];
  for (int i = 0; i < 16 && ::recv(connection->fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
  }
}

std::string RefusalResponse(const Refusal& refusal) {
  return HttpResponse(refusal.status, FailurePage(refusal.reason));
}

// Said when even the page of a failure cannot be made (no memory left).
constexpr char kBareFailure[] =
    "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
    "Cache-Control: no-store\r\nConnection: close\r\n\r\n";

std::string FailureResponse(const char* reason) {
  try {
    return HttpResponse(kStatusInternalError, FailurePage(reason));
  } catch (...) {
    return kBareFailure;
  }
}

// The whole response to an accepted request. A failure while its answer is
// made (memory running out, or any other exception) ends this request alone:
// it is answered with a page saying so, and the service goes on.
std::string ResponseFor(const ServiceServer::AccessAnswerer& answer, std::string_view target,
                        const CarriedAccess& access) {
  try {
    return HttpResponse(200, answer(target, access));
  } catch (const std::bad_alloc&) {
    std::fputs("polvane-service: a request ran out of memory; it is answered with a failure\n", stderr);
    return FailureResponse("内存不足，无法回答这个请求");
  } catch (...) {
    std::fputs("polvane-service: a request failed inside the service; it is answered with a failure\n", stderr);
    return FailureResponse("服务内部出错，无法回答这个请求");
  }
}

}  // namespace

struct ServiceServer::State {
  AccessAnswerer answer;
  ServerSettings settings;
  ListenSocket listener;
  std::string error;
  PeerLimit limit;
  std::atomic<bool> stopping{false};
  int wake = -1;

  State(AccessAnswerer answer, ServerSettings settings)
      : answer(std::move(answer)),
        settings(std::move(settings)),
        limit(this->settings.connectionsPerPeer, this->settings.connections),
        wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~State() {
    if (wake >= 0) ::close(wake);
  }

  ListenerPolicy Policy() const { return ListenerPolicy{listener.ownHosts(), settings.token}; }

  // Sends all of `response` within the send deadline; gives up early when
  // the server stops.
  void SendAll(int fd, const std::string& response) const {
    const Clock::time_point deadline = Clock::now() + settings.sendDeadline;
    std::size_t sent = 0;
    while (sent < response.size() && !stopping.load()) {
      const ssize_t wrote = ::send(fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
      if (wrote > 0) {
        sent += static_cast<std::size_t>(wrote);
        continue;
      }
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
      if (Clock::now() >= deadline) return;
      pollfd watched{fd, POLLOUT, 0};
      ::poll(&watched, 1, kSendSliceMs);
    }
  }

  // Takes a complete head: refused at once, answered at once when it has no
  // body, or kept in `entry` until its body has arrived. False when `entry`
  // is done with (dispatched or dropped).
  bool TakeHead(Pending& entry, std::size_t headEnd, TaskPool& pool) {
    std::optional<RequestHead> head = ReadRequestHead(std::string_view(entry.received).substr(0, headEnd));
    if (!head) {
      SendAndDrop(std::move(entry.connection), RefusalResponse({kStatusBadRequest, "请求无法读取"}));
      return false;
    }
    if (const std::optional<Refusal> refusal = CheckRequest(*head, Policy())) {
      SendAndDrop(std::move(entry.connection), RefusalResponse(*refusal));
      return false;
    }
    Refusal refusal;
    const std::optional<BodyPlan> plan = PlanBody(*head, refusal);
    if (!plan) {
      SendAndDrop(std::move(entry.connection), RefusalResponse(refusal));
      return false;
    }
    entry.head = std::move(head);
    entry.headEnd = headEnd;
    entry.bodyEnd = headEnd + plan->length;
    if (plan->expectContinue && entry.received.size() < entry.bodyEnd) {
      (void)!::send(entry.connection->fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    if (entry.received.size() < entry.bodyEnd) return true;
    Dispatch(entry, pool);
    return false;
  }

  // Takes a request whose head and body have arrived: refused at once, or
  // handed to the pool.
  void Dispatch(Pending& entry, TaskPool& pool) {
    const std::string_view body =
        std::string_view(entry.received).substr(entry.headEnd, entry.bodyEnd - entry.headEnd);
    std::optional<CarriedAccess> access = ReadAccessBody(body);
    if (!access) {
      SendAndDrop(std::move(entry.connection), RefusalResponse({kStatusBadRequest, "请求体无法读取"}));
      return;
    }
    if (const std::optional<Refusal> refusal =
            CheckAccess(*access, listener.local(), !settings.token.empty())) {
      SendAndDrop(std::move(entry.connection), RefusalResponse(*refusal));
      return;
    }
    std::shared_ptr<Connection> connection(entry.connection.release());
    pool.Post([this, connection, target = entry.head->target, carried = std::move(*access)] {
      const ClientWatch watch(connection->fd);
      SendAll(connection->fd, ResponseFor(answer, target, carried));
    });
  }

  void Accept(int epoll, std::unordered_map<int, Pending>& pending, int& spare) {
    for (;;) {
      const int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if ((errno == EMFILE || errno == ENFILE) && spare >= 0) {
          // Out of descriptors: take one connection with the spare and close
          // it, so that it does not wait in the queue for ever.
          ::close(spare);
          const int dropped = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
          if (dropped >= 0) ::close(dropped);
          spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
          continue;
        }
        return;
      }
      std::string peer = PeerOf(fd, listener.local());
      if (!limit.TryAdd(peer)) {
        const std::string busy = RefusalResponse({kStatusBusy, "连接太多，请稍后再试"});
        (void)!::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(fd);
        continue;
      }
      Pending entry;
      entry.connection = std::make_unique<Connection>(fd, std::move(peer), limit);
      entry.deadline = Clock::now() + settings.headDeadline;
      epoll_event event{};
      event.events = EPOLLIN | EPOLLRDHUP;
      event.data.fd = fd;
      if (::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) != 0) continue;  // entry closes it
      pending.emplace(fd, std::move(entry));
    }
  }

  // Reads what has arrived on a pending connection.
  void Receive(int epoll, std::unordered_map<int, Pending>& pending, int fd, TaskPool& pool) {
    const auto found = pending.find(fd);
    if (found == pending.end()) return;
    Pending& entry = found->second;
    char piece[kReadPiece];
    for (;;) {
      const ssize_t got = ::recv(fd, piece, sizeof piece, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (got <= 0) {
        pending.erase(found);  // the client went away
        return;
      }
      if (entry.head) {
        // The body: what comes after it is never read.
        entry.received.append(piece, std::min(static_cast<std::size_t>(got), entry.bodyEnd - entry.received.size()));
        if (entry.received.size() < entry.bodyEnd) continue;
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
        Pending taken = std::move(entry);
        pending.erase(found);
        Dispatch(taken, pool);
        return;
      }
      const std::size_t searchFrom = entry.received.size() < 3 ? 0 : entry.received.size() - 3;
      entry.received.append(piece, static_cast<std::size_t>(got));
      const std::size_t end = HeadEnd(std::string_view(entry.received).substr(searchFrom));
      if (end != std::string_view::npos && searchFrom + end <= settings.headLimit) {
        if (TakeHead(entry, searchFrom + end, pool)) continue;
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
        pending.erase(found);
        return;
      }
      if (end != std::string_view::npos || entry.received.size() > settings.headLimit) {
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
        std::unique_ptr<Connection> connection = std::move(entry.connection);
        pending.erase(found);
        SendAndDrop(std::move(connection), RefusalResponse({kStatusHeadTooLarge, "请求头太大"}));
        return;
      }
    }
  }

  // Drops the connections whose head did not arrive in time; the time until
  // the next deadline, in milliseconds (-1: none).
  int Expire(int epoll, std::unordered_map<int, Pending>& pending) {
    const Clock::time_point now = Clock::now();
    Clock::time_point next = Clock::time_point::max();
    for (auto it = pending.begin(); it != pending.end();) {
      if (it->second.deadline <= now) {
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, it->first, nullptr);
        SendAndDrop(std::move(it->second.connection), RefusalResponse({kStatusTimeout, "请求头来得太慢"}));
        it = pending.erase(it);
        continue;
      }
      next = std::min(next, it->second.deadline);
      ++it;
    }
    if (next == Clock::time_point::max()) return -1;
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1;
  }
};

ServiceServer::ServiceServer(ParseService& service, ServerSettings settings)
    : ServiceServer(
          [&service](std::string_view target, const CarriedAccess& access) { return service.Answer(target, access); },
          std::move(settings)) {}

ServiceServer::ServiceServer(Answerer answer, ServerSettings settings)
    : ServiceServer([answer = std::move(answer)](std::string_view target,
                                                 const CarriedAccess&) { return answer(target); },
                    std::move(settings)) {}

ServiceServer::ServiceServer(AccessAnswerer answer, ServerSettings settings)
    : state_(std::make_unique<State>(std::move(answer), std::move(settings))) {}

ServiceServer::~ServiceServer() { Stop(); }

bool ServiceServer::Bind(const std::string& host, int port) {
  state_->listener = ListenSocket::Tcp(host, port);
  state_->error = state_->listener.error();
  return state_->listener.open();
}

bool ServiceServer::BindSocket(const std::string& path) {
  state_->listener = ListenSocket::Unix(path);
  state_->error = state_->listener.error();
  return state_->listener.open();
}

int ServiceServer::port() const { return state_->listener.port(); }

const std::string& ServiceServer::error() const { return state_->error; }

std::size_t ServiceServer::openConnections() const { return state_->limit.open(); }

void ServiceServer::Stop() {
  state_->stopping.store(true);
  const std::uint64_t one = 1;
  (void)!::write(state_->wake, &one, sizeof one);
}

bool ServiceServer::Run() {
  State& state = *state_;
  if (!state.listener.open() || state.wake < 0) return false;
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll < 0) return false;
  for (const int fd : {state.listener.fd(), state.wake}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
  }
  int spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  TaskPool pool(state.settings.threads);
  std::unordered_map<int, Pending> pending;
  epoll_event events[64];
  while (!state.stopping.load()) {
    const int timeout = state.Expire(epoll, pending);
    const int ready = ::epoll_wait(epoll, events, 64, timeout);
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < ready; ++i) {
      const int fd = events[i].data.fd;
      if (fd == state.wake) continue;
      if (fd == state.listener.fd()) {
        state.Accept(epoll, pending, spare);
      } else {
        state.Receive(epoll, pending, fd, pool);
      }
    }
  }
  pending.clear();
  pool.Stop();
  if (spare >= 0) ::close(spare);
  ::close(epoll);
  return true;
}
