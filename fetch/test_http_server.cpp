/*
 * Runs a loopback HTTP or HTTPS server for tests: Accept waits on the listening socket and a stop
 * pipe and gives each accepted connection a Serve thread. Serve reads one request, records it,
 * asks the handler for a Reply, sends it (optionally paced and followed by pattern bytes) and ends
 * the connection as the reply asks. Requests, open-connection counts and client closes are kept
 * under one mutex and announced on a condition variable that the Wait methods sleep on. The
 * destructor stops accepting first, then unblocks and joins every connection thread.
 */
#include "fetch/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

// One TLS server context, shared by every connection.
struct TestHttpServer::TlsContext {
  // SSL_CTX_free does nothing on null, so a failed SSL_CTX_new needs no separate cleanup.
  SSL_CTX* context = nullptr;
  ~TlsContext() { SSL_CTX_free(context); }
};

namespace {

// One accepted connection: the socket, and its TLS session on a TLS server.
struct Connection {
  int fd = -1;
  SSL* tls = nullptr;

  // TLS failures and a closed TLS session both give -1, while a plain socket gives recv's 0 on an
  // orderly close; callers treat any result at or below 0 as the end.
  ssize_t Receive(char* buffer, std::size_t size) const {
    if (tls == nullptr) return ::recv(fd, buffer, size, 0);
    const int got = SSL_read(tls, buffer, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
    return got > 0 ? got : -1;
  }
  ssize_t Send(const char* data, std::size_t size) const {
    if (tls == nullptr) return ::send(fd, data, size, MSG_NOSIGNAL);
    const int sent = SSL_write(tls, data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
    return sent > 0 ? sent : -1;
  }
};

constexpr std::string_view kPatternAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
// At 1 MiB it holds 16384 copies of the 64-byte alphabet, so a chunk ends at the same phase it
// began.
constexpr std::size_t kChunk = std::size_t{1} << 20;  // a multiple of the alphabet's length

// Loops because send may take only part of the data; false on the first failed or empty send,
// leaving the rest unsent.
bool SendAll(const Connection& connection, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = connection.Send(data, size);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// Sends the bytes of one answer at most `bytesPerSecond` fast over all (0: as
// fast as the connection takes them).
class PacedSender {
 public:
  PacedSender(const Connection& connection, std::uint64_t bytesPerSecond)
      : connection_(connection), bytesPerSecond_(bytesPerSecond) {}

  // Unthrottled, the whole block goes in one SendAll; throttled, it goes in 64 KiB pieces, each
  // held until its first byte is due. At 32768 bytes per second the piece starting at byte 65536
  // waits until 2 s after the sender was made.
  bool Send(const char* data, std::size_t size) {
    const std::size_t piece = bytesPerSecond_ == 0 ? size : std::size_t{64} << 10;
    while (size > 0) {
      if (bytesPerSecond_ != 0) {
        // The pace of a throttled server: no byte before its time.
        std::this_thread::sleep_until(start_ + std::chrono::microseconds(sent_ * 1000000 / bytesPerSecond_));
      }
      const std::size_t now = std::min(size, piece);
      if (!SendAll(connection_, data, now)) return false;
      data += now;
      size -= now;
      // Counted across calls, so an answer's head and its pattern share one pace measured from
      // start_.
      sent_ += now;
    }
    return true;
  }

  // `count` pattern bytes from `offset` on.
  bool SendPattern(std::uint64_t count, std::uint64_t offset) {
    // One alphabet more than a chunk, so that a chunk can start at any phase.
    static const std::string chunk = PatternBytes(kChunk + kPatternAlphabet.size());
    // Starting the copy phase bytes into the chunk lines it up with offset: offset 70 gives phase
    // 6, so the first byte sent is alphabet[6], as PatternBytes gives at index 70.
    const std::size_t phase = static_cast<std::size_t>(offset % kPatternAlphabet.size());
    while (count > 0) {
      const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(count, kChunk));
      if (!Send(chunk.data() + phase, size)) return false;
      count -= size;
    }
    return true;
  }

 private:
  const Connection& connection_;
  std::uint64_t bytesPerSecond_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::uint64_t sent_ = 0;
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The value of the Content-Length line of a request head, or 0.
std::size_t ContentLength(std::string_view head) {
  const std::string lower = Lower(head);
  // Searching the lower-cased head after a line break makes the name case-blind and keeps it from
  // matching in the request line; 17 is the length of the searched text, so strtoull starts right
  // after the colon and skips spaces.
  const std::size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return static_cast<std::size_t>(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
}

// Reads one request; false when the client sent nothing that looks like one
// (what it sent is still in raw).
bool ReadRequest(const Connection& fd, TestHttpServer::Request& request) {
  char buffer[65536];
  std::size_t headEnd = std::string::npos;
  // Reads until the blank line ending the head; a first byte that is not an upper-case letter
  // stops at once, since no method name starts that way.
  while (headEnd == std::string::npos) {
    const ssize_t got = fd.Receive(buffer, sizeof buffer);
    if (got <= 0) return false;
    request.raw.append(buffer, static_cast<std::size_t>(got));
    if (!std::isupper(static_cast<unsigned char>(request.raw[0]))) return false;
    headEnd = request.raw.find("\r\n\r\n");
  }
  // The head keeps the last header line's \r\n so ContentLength can find a match on that line.
  const std::string_view head = std::string_view(request.raw).substr(0, headEnd + 2);
  const std::size_t space = head.find(' ');
  const std::size_t space2 = head.find(' ', space + 1);
  request.method = std::string(head.substr(0, space));
  // The target is set only when the request line has two spaces; otherwise it stays empty and such
  // requests share one openByTarget_ entry.
  if (space != std::string_view::npos && space2 != std::string_view::npos) {
    request.target = std::string(head.substr(space + 1, space2 - space - 1));
  }
  const std::size_t bodyStart = headEnd + 4;
  const std::size_t length = ContentLength(head);
  // Reads until Content-Length bytes follow the head or the client stops; body takes every byte
  // past the head, so it can be shorter than announced, or longer if the client sent more at once.
  while (request.raw.size() < bodyStart + length) {
    const ssize_t got = fd.Receive(buffer, sizeof buffer);
    if (got <= 0) break;
    request.raw.append(buffer, static_cast<std::size_t>(got));
  }
  request.body = request.raw.substr(bodyStart);
  return true;
}

}  // namespace

TestHttpServer::TestHttpServer(Handler handler) : handler_(std::move(handler)) { Listen(); }

// Any failure to make the context or load the PEM certificate and key returns before Listen, so
// such a server never accepts a connection.
TestHttpServer::TestHttpServer(Handler handler, const TlsIdentity& identity) : handler_(std::move(handler)) {
  // TLS writes to the socket without MSG_NOSIGNAL: a client that leaves in
  // the middle of a handshake must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  auto tls = std::make_shared<TlsContext>();
  tls->context = SSL_CTX_new(TLS_server_method());
  if (tls->context == nullptr) return;
  BIO* certificate = BIO_new_mem_buf(identity.certificate.data(), static_cast<int>(identity.certificate.size()));
  BIO* key = BIO_new_mem_buf(identity.key.data(), static_cast<int>(identity.key.size()));
  X509* x509 = PEM_read_bio_X509(certificate, nullptr, nullptr, nullptr);
  EVP_PKEY* pkey = PEM_read_bio_PrivateKey(key, nullptr, nullptr, nullptr);
  // The context takes its own references to certificate and key, so the parsed objects and both
  // memory BIOs are freed right after.
  const bool usable = x509 != nullptr && pkey != nullptr && SSL_CTX_use_certificate(tls->context, x509) == 1 &&
                      SSL_CTX_use_PrivateKey(tls->context, pkey) == 1;
  X509_free(x509);
  EVP_PKEY_free(pkey);
  BIO_free(certificate);
  BIO_free(key);
  if (!usable) return;
  tls_ = std::move(tls);
  Listen();
}

void TestHttpServer::Listen() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The stop pipe lets the destructor wake Accept out of its blocking poll.
  if (listener_ < 0 || ::pipe(stopPipe_) != 0) return;
  const int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Port 0 in the zeroed address lets the system pick a free loopback port, which getsockname
  // reads back into port_.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  accepting_ = std::thread(&TestHttpServer::Accept, this);
}

// Accept is woken and joined first so no Serve thread starts later; shutting down each open socket
// then makes Serve threads blocked in Receive return, so the joins below end.
TestHttpServer::~TestHttpServer() {
  stopping_ = true;
  if (accepting_.joinable()) {
    const char stop = 1;
    (void)!::write(stopPipe_[1], &stop, 1);
    accepting_.join();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int connection : connections_) ::shutdown(connection, SHUT_RDWR);
  }
  for (std::thread& thread : serving_) thread.join();
  for (int fd : {listener_, stopPipe_[0], stopPipe_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

std::string TestHttpServer::base() const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

std::vector<TestHttpServer::Request> TestHttpServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

// False if the timeout passes first; connections that sent no HTTP request are recorded too and
// count here.
bool TestHttpServer::WaitForRequests(int count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return static_cast<int>(requests_.size()) >= count; });
}

// Counts connections kept open after the whole reply and then closed by the client, not ended by a
// reset or by the destructor.
bool TestHttpServer::WaitForClientCloses(int count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return clientCloses_ >= count; });
}

int TestHttpServer::MostAtOnce() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return openMost_;
}

int TestHttpServer::MostAtOnce(const std::string& target) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = openByTarget_.find(target);
  return found == openByTarget_.end() ? 0 : found->second.second;
}

// Caller holds mutex_. A Serve thread lists its id as its last step under that lock, so each join
// only waits for it to leave Serve.
void TestHttpServer::JoinEnded() {
  for (const std::thread::id id : ended_) {
    const auto thread = std::find_if(serving_.begin(), serving_.end(),
                                     [id](const std::thread& serving) { return serving.get_id() == id; });
    if (thread == serving_.end()) continue;
    thread->join();
    serving_.erase(thread);
  }
  ended_.clear();
}

void TestHttpServer::Accept() {
  for (;;) {
    pollfd watched[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) continue;
    // Checked before accept, so a connection arriving together with the stop byte is not served.
    if (watched[1].revents != 0 || stopping_) return;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    JoinEnded();
    connections_.push_back(connection);
    serving_.emplace_back(&TestHttpServer::Serve, this, connection);
  }
}

void TestHttpServer::Serve(int socket) {
  Connection connection{socket, nullptr};
  if (tls_) {
    connection.tls = SSL_new(tls_->context);
    // A failed handshake leaves tls null; with tls_ set that makes isHttp false, so the handler is
    // not asked and the connection is closed for writing.
    if (connection.tls != nullptr && (SSL_set_fd(connection.tls, socket) != 1 || SSL_accept(connection.tls) != 1)) {
      SSL_free(connection.tls);
      connection.tls = nullptr;
    }
  }
  Request request;
  const bool isHttp = (!tls_ || connection.tls != nullptr) && ReadRequest(connection, request);
  request.arrived = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    // openNow_ and each target's (open now, most) pair rise here and fall at the end of Serve; the
    // maxima are what MostAtOnce reports.
    openMost_ = std::max(openMost_, ++openNow_);
    auto& [now, most] = openByTarget_[request.target];
    most = std::max(most, ++now);
  }
  changed_.notify_all();

  Reply reply;
  if (isHttp) reply = handler_(request);
  PacedSender sender(connection, reply.bytesPerSecond);
  bool open = sender.Send(reply.bytes.data(), reply.bytes.size()) &&
              sender.SendPattern(reply.patternBytes, reply.patternOffset);
  // SO_LINGER with a zero timeout makes the close below send a reset instead of a normal end; open
  // becomes false so nothing is drained and no client close is counted.
  if (open && reply.end == Reply::End::kReset) {
    const linger reset{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    open = false;
  }
  // The TLS close alert and a write half-close tell the client no more data comes, while the read
  // side stays open for the drain below.
  if (open && (reply.end == Reply::End::kClose || !isHttp)) {
    if (connection.tls != nullptr) SSL_shutdown(connection.tls);
    ::shutdown(socket, SHUT_WR);
  }
  if (open) {
    // Whatever else the client sends is read and dropped until it closes.
    char buffer[4096];
    while (connection.Receive(buffer, sizeof buffer) > 0) {
    }
  }
  SSL_free(connection.tls);
  // Erasing and closing the socket under the same lock the destructor uses keeps it from shutting
  // down a descriptor already closed or reused.
  std::lock_guard<std::mutex> lock(mutex_);
  --openNow_;
  --openByTarget_[request.target].first;
  if (open && !stopping_) ++clientCloses_;
  connections_.erase(std::find(connections_.begin(), connections_.end(), socket));
  ::close(socket);
  ended_.push_back(std::this_thread::get_id());
  changed_.notify_all();
}

// Each header line must end with \r\n. HttpAnswer(200, "OK", "", "hi") gives "HTTP/1.1 200
// OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nhi".
std::string HttpAnswer(int status, std::string_view reason, std::string_view headers,
                       std::string_view body) {
  std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  answer += headers;
  answer += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  answer += body;
  return answer;
}

const char* const kLoopbackCertificateFile = POLVANE_LOOPBACK_CERTIFICATE;

// A file that cannot be read gives an empty string, and a TLS server made with it never listens.
TestHttpServer::TlsIdentity LoopbackTlsIdentity() {
  const auto read = [](const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };
  return {read(POLVANE_LOOPBACK_CERTIFICATE), read(POLVANE_LOOPBACK_KEY)};
}

std::string PatternBytes(std::size_t count, std::uint64_t offset) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = kPatternAlphabet[(offset + i) % kPatternAlphabet.size()];
  return bytes;
}

TestHttpServer::Reply ForwardRequest(const TestHttpServer::Request& request) {
  TestHttpServer::Reply failed{HttpAnswer(502, "Bad Gateway", "", "")};
  constexpr std::string_view kScheme = "http://";
  if (request.target.rfind(kScheme, 0) != 0) return failed;
  const std::string authority = request.target.substr(kScheme.size(), request.target.find('/', kScheme.size()) - kScheme.size());
  const std::string path = request.target.substr(kScheme.size() + authority.size());
  const std::size_t colon = authority.find(':');
  const std::string host = authority.substr(0, colon);
  const int port = colon == std::string::npos ? 80 : std::atoi(authority.c_str() + colon + 1);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return failed;
  const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (upstream < 0) return failed;
  if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(upstream);
    return failed;
  }
  std::string forwarded = request.raw;
  forwarded.replace(request.method.size() + 1, request.target.size(), path.empty() ? "/" : path);
  TestHttpServer::Reply reply;
  if (SendAll(Connection{upstream, nullptr}, forwarded.data(), forwarded.size())) {
    char buffer[65536];
    ssize_t got;
    // Reads until the upstream closes; nothing read at all also yields the 502.
    while ((got = ::recv(upstream, buffer, sizeof buffer, 0)) > 0) {
      reply.bytes.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(upstream);
  return reply.bytes.empty() ? failed : reply;
}

// Listens on a loopback port but never accepts; port_ is set only when every step succeeds.
UntouchedPort::UntouchedPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 8) == 0 &&
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port_ = ntohs(address.sin_port);
  }
}

UntouchedPort::~UntouchedPort() {
  if (fd_ >= 0) ::close(fd_);
}

bool UntouchedPort::Touched() const {
  pollfd watched{fd_, POLLIN, 0};
  // With a zero timeout this is a snapshot: the listener turns readable once a connection waits in
  // its backlog, that is once anything has connected.
  return ::poll(&watched, 1, 0) == 1;
}
