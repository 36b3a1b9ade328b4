#include "fetch/fetch_worker.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fetch/client_state.h"
#include "fetch/fetch_route.h"
#include "fetch/request_headers.h"
#include "fetch/request_plan.h"
#include "text/ascii.h"
#include "text/bytes.h"
#include "text/huge_pages.h"

namespace {

// A body larger than this is not reserved in advance on the word of its
// Content-Length; it grows as it arrives.
constexpr curl_off_t kLargestReserve = curl_off_t{1} << 30;

// What one transfer has received so far. Only the last response counts: the
// header block and body of a redirect or an interim answer are dropped when
// the next status line arrives.
struct Reception {
  FetchJob* job = nullptr;
  CURL* easy = nullptr;
  Bytes body;
  std::string headers;
  bool headersEnded = false;
  bool bodyReserved = false;
  std::int64_t bodyLimit = kDefaultBodyLimit;
  // Why the transfer was broken off from inside; empty while it goes on.
  std::string stopped;
  // The request failed as a whole: what arrived is not given back.
  bool failed = false;
  // The last address the job's connect check refused, as "ADDRESS port N".
  std::string refused;
};

// Ends the transfer from inside a callback: the count that tells the client so.
std::size_t Stop(Reception& reception, std::string why, bool failed) {
  reception.stopped = std::move(why);
  reception.failed = failed;
  return 0;
}

// Appends to the body, growing it geometrically (amortised constant time per
// byte); false when memory runs out.
bool Append(Bytes& bytes, const char* data, std::size_t size) {
  try {
    if (bytes.capacity() - bytes.size() < size) {
      bytes.reserve(std::max(bytes.capacity() * 2, bytes.size() + size));
      AdviseHugePages(bytes);
    }
    const auto* begin = reinterpret_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
    return true;
  } catch (...) {  // out of memory: the transfer ends with what it has
    return false;
  }
}

// Adds one header line to the reception; `line.size()`, or 0 to end the transfer.
std::size_t TakeHeaderLine(Reception& reception, std::string_view line) {
  const std::size_t length = line.size();
  if (line.starts_with("HTTP/")) {
    reception.headers.clear();
    Bytes().swap(reception.body);
    reception.headersEnded = false;
    reception.bodyReserved = false;
  } else if (reception.headersEnded) {
    return length;  // trailers after a body are not part of the header block
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (reception.headers.size() + line.size() + 2 > kHeaderLimit) {
    return Stop(reception, "the response headers are larger than " + std::to_string(kHeaderLimit) + " bytes", true);
  }
  reception.headers.append(line);
  reception.headers.append("\r\n");
  if (line.empty()) reception.headersEnded = true;
  return length;
}

// Adds a piece of the body; its size, or 0 to end the transfer.
std::size_t TakeBody(Reception& reception, const char* data, std::size_t length) {
  if (reception.job->Abandoned()) return 0;
  if (static_cast<std::int64_t>(reception.body.size() + length) > reception.bodyLimit) {
    return Stop(reception, "the answer is larger than the limit of " + std::to_string(reception.bodyLimit) + " bytes",
                true);
  }
  if (!reception.bodyReserved) {
    reception.bodyReserved = true;
    curl_off_t expected = -1;
    const bool announced =
        curl_easy_getinfo(reception.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected) == CURLE_OK;
    reception.job->expected.store(announced && expected >= 0 ? expected : -1, std::memory_order_relaxed);
    if (announced &&
        expected > 0 && expected <= kLargestReserve && expected <= reception.bodyLimit) {
      try {
        reception.body.reserve(static_cast<std::size_t>(expected));
        AdviseHugePages(reception.body);
      } catch (...) {  // no room in advance: grow as it comes
      }
    }
  }
  if (Append(reception.body, data, length)) {
    reception.job->received.store(static_cast<std::int64_t>(reception.body.size()), std::memory_order_relaxed);
    return length;
  }
  return Stop(reception, "out of memory for the answer; it is cut short", false);
}

// The client's callbacks run inside its C code: nothing may unwind through
// them. Whatever would, ends the transfer instead.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& reception = *static_cast<Reception*>(user);
  try {
    return TakeHeaderLine(reception, std::string_view(data, size * count));
  } catch (...) {
    reception.failed = true;
    return 0;
  }
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& reception = *static_cast<Reception*>(user);
  try {
    return TakeBody(reception, data, size * count);
  } catch (...) {
    reception.failed = true;
    return 0;
  }
}

// "ADDRESS port N" for a socket address; "?" for another family.
std::string AddressText(const sockaddr& address) {
  char text[INET6_ADDRSTRLEN] = {};
  int port = 0;
  const void* bytes = nullptr;
  if (address.sa_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    bytes = &v4.sin_addr;
    port = ntohs(v4.sin_port);
  } else if (address.sa_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    bytes = &v6.sin6_addr;
    port = ntohs(v6.sin6_port);
  }
  if (bytes == nullptr || ::inet_ntop(address.sa_family, bytes, text, sizeof text) == nullptr) return "?";
  return std::string(text) + " port " + std::to_string(port);
}

// Opens the socket of a connection the client is about to make, when the
// job's check lets it; CURL_SOCKET_BAD (the client tries the next address,
// then fails) when not.
curl_socket_t OnOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
  auto& reception = *static_cast<Reception*>(user);
  try {
    if (purpose != CURLSOCKTYPE_IPCXN || !reception.job->mayConnect(address->addr)) {
      reception.refused = AddressText(address->addr);
      return CURL_SOCKET_BAD;
    }
  } catch (...) {
    return CURL_SOCKET_BAD;
  }
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<FetchJob*>(user)->Abandoned() ? 1 : 0;
}

// The header lines as the client's list; empty when memory runs out.
HeaderList HeaderListOf(const std::vector<std::string>& lines) {
  curl_slist* list = nullptr;
  for (const std::string& line : lines) {
    curl_slist* longer = curl_slist_append(list, line.c_str());
    if (longer == nullptr) {
      curl_slist_free_all(list);
      return nullptr;
    }
    list = longer;
  }
  return HeaderList(list);
}

// Puts the cookies a transfer's own cookie store collected into the shared one.
void ShareCookies(CURL* easy, CURLSH* share) {
  curl_slist* cookies = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &cookies) != CURLE_OK || cookies == nullptr) return;
  HeaderList owned(cookies);
  EasyHandle store(curl_easy_init());
  if (!store || curl_easy_setopt(store.get(), CURLOPT_SHARE, share) != CURLE_OK) return;
  for (curl_slist* cookie = cookies; cookie != nullptr; cookie = cookie->next) {
    curl_easy_setopt(store.get(), CURLOPT_COOKIELIST, cookie->data);
  }
}

// The scheme is read as the client reads it: in any case.
bool IsTls(std::string_view url) { return StartsWithNoCase(url, "https://"); }

// Sets up the transfer; false when the client refuses a setting.
bool Configure(CURL* easy, const RequestPlan& plan, const Bytes& postData, curl_slist* headers,
               Reception& reception, FetchJob& job, ClientState& client) {
  bool ok = true;
  auto set = [&ok, easy](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
  };
  set(CURLOPT_URL, plan.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  // An https address is never followed to plain http.
  set(CURLOPT_REDIR_PROTOCOLS_STR, IsTls(plan.url) ? "https" : "http,https");
  const std::string certificates = client.CertificateFile();
  if (!certificates.empty()) set(CURLOPT_CAINFO, certificates.c_str());
  // An empty proxy is a direct connection, whatever the environment says,
  // unless the job leaves the choice to the environment.
  if (!job.proxy.empty() || !plan.proxy.empty() || !job.environmentProxy) {
    set(CURLOPT_PROXY, job.proxy.empty() ? plan.proxy.c_str() : job.proxy.c_str());
    set(CURLOPT_NOPROXY, "");
  }
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_PATH_AS_IS, 1L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_USERAGENT, plan.userAgent.c_str());
  set(CURLOPT_HTTPHEADER, headers);
  set(CURLOPT_FOLLOWLOCATION, plan.followRedirects ? 1L : 0L);
  set(CURLOPT_MAXREDIRS, 30L);
  if (plan.post) {
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postData.size()));
    set(CURLOPT_POSTFIELDS, postData.empty() ? "" : reinterpret_cast<const char*>(postData.data()));
  } else {
    set(CURLOPT_HTTPGET, 1L);
  }
  // The cookie engine runs for every request. With the shared store the
  // stored cookies go along and the response's land in it; without, the
  // transfer starts from an empty store of its own.
  set(CURLOPT_COOKIEFILE, "");
  if (plan.storedCookies) set(CURLOPT_SHARE, client.share());
  set(CURLOPT_HEADERFUNCTION, &OnHeader);
  set(CURLOPT_HEADERDATA, &reception);
  set(CURLOPT_WRITEFUNCTION, &OnBody);
  set(CURLOPT_WRITEDATA, &reception);
  set(CURLOPT_XFERINFOFUNCTION, &OnProgress);
  set(CURLOPT_XFERINFODATA, &job);
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_BUFFERSIZE, 256L * 1024L);
  if (job.mayConnect) {
    set(CURLOPT_OPENSOCKETFUNCTION, &OnOpenSocket);
    set(CURLOPT_OPENSOCKETDATA, &reception);
  }
  return ok;
}

// Runs the transfer until it ends or the job is abandoned; the client's
// result for it (CURLE_ABORTED_BY_CALLBACK when abandoned).
CURLcode Transfer(CURL* easy, FetchJob& job) {
  MultiHandle multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLM* waiting = multi.get();
  job.SetInterrupt([waiting] { curl_multi_wakeup(waiting); });
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  int active = 1;
  while (active > 0 && !job.Abandoned()) {
    if (curl_multi_perform(waiting, &active) != CURLM_OK) break;
    if (active > 0 && curl_multi_poll(waiting, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
  }
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(waiting, &left)) {
    if (message->msg == CURLMSG_DONE) result = message->data.result;
  }
  job.SetInterrupt({});
  curl_multi_remove_handle(waiting, easy);
  return result;
}

// Why a transfer that ended with `code` failed, in English; empty for success.
std::string FailureOf(CURLcode code, CURL* easy) {
  switch (code) {
    case CURLE_OK: return std::string();
    case CURLE_UNSUPPORTED_PROTOCOL: {
      char* url = nullptr;
      curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
      const std::string target = url != nullptr ? url : std::string();
      const std::string refused = "refused to follow a redirect to " + (target.empty() ? "another protocol" : target);
      if (StartsWithNoCase(target, "http://")) return refused + ": an https address is never followed to plain http";
      const std::size_t colon = target.find(':');
      const std::string scheme = colon == std::string::npos ? std::string("another") : target.substr(0, colon);
      return refused + ": only http and https addresses are fetched, never " + scheme;
    }
    case CURLE_SSL_CACERT_BADFILE: {
      char* store = nullptr;
      curl_easy_getinfo(easy, CURLINFO_CAINFO, &store);
      return std::string("no certificate store to check the server with (") + (store != nullptr ? store : "none") +
             " cannot be read); install the ca-certificates package";
    }
    default: return curl_easy_strerror(code);
  }
}

// What a request brought back: the body and the raw headers of the last
// response. Both empty when no response arrived.
struct Results {
  Bytes body;
  Text headers;
  std::string failure;  // why it failed or was cut short; empty when whole
};

Results Failed(std::string why) { return Results{Bytes(), Text(), std::move(why)}; }

Results Execute(const FetchRecord& record, FetchJob& job) {
  const RequestPlan plan = PlanRequest(record);
  if (!plan.send) return Failed("the method is neither GET nor POST");
  ClientState& client = ClientState::Get();
  if (!client.ready()) return Failed("the HTTP client could not start");
  EasyHandle easy(curl_easy_init());
  if (!easy) return Failed("the HTTP client could not start");
  // The program's own service over its socket; a shared one with its token.
  const std::optional<FetchRoute> route = FetchRouteFor(plan.url);
  HeaderList headers =
      HeaderListOf(ClientHeaderLines(route ? plan.headers + "\r\n" + route->headerLines : plan.headers, plan.post));
  if (!headers) return Failed("out of memory for the request headers");
  Reception reception;
  reception.job = &job;
  reception.easy = easy.get();
  reception.bodyLimit = job.bodyLimit;
  if (!Configure(easy.get(), plan, record[kPostDataSlot], headers.get(), reception, job, client) ||
      (route && !route->unixSocket.empty() &&
       curl_easy_setopt(easy.get(), CURLOPT_UNIX_SOCKET_PATH, route->unixSocket.c_str()) != CURLE_OK)) {
    return Failed("the HTTP client refused the request's settings");
  }
  const CURLcode code = Transfer(easy.get(), job);
  if (job.Abandoned()) return {};
  if (reception.failed) return Failed(reception.stopped.empty() ? "out of memory" : reception.stopped);
  if (code == CURLE_COULDNT_CONNECT && !reception.refused.empty()) {
    return Failed("refused to connect to " + reception.refused + ": not an address this request may reach");
  }
  // Headers that never ended are no response at all.
  if (code != CURLE_OK && !reception.headersEnded) return Failed(FailureOf(code, easy.get()));
  if (code == CURLE_UNSUPPORTED_PROTOCOL) return Failed(FailureOf(code, easy.get()));
  if (!plan.storedCookies) ShareCookies(easy.get(), client.share());
  std::string failure = !reception.stopped.empty() ? reception.stopped : FailureOf(code, easy.get());
  return {std::move(reception.body), std::move(reception.headers), std::move(failure)};
}

}  // namespace

FetchJob::FetchJob(std::function<void()> onFinished) : onFinished_(std::move(onFinished)) {}

void FetchJob::Abandon() {
  std::lock_guard<std::mutex> lock(mutex_);
  abandoned_.store(true, std::memory_order_release);
  if (interrupt_) interrupt_();
}

void FetchJob::SetInterrupt(std::function<void()> interrupt) {
  std::lock_guard<std::mutex> lock(mutex_);
  interrupt_ = std::move(interrupt);
}

void FetchJob::Finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  finished_.store(true, std::memory_order_release);
  if (!abandoned_.load(std::memory_order_acquire) && onFinished_) onFinished_();
}

void FetchWorker(std::shared_ptr<FetchJob> job) {
  FetchRecord record;
  SeekToStart(job->buffer);
  if (!ReadRecord(job->buffer, record)) record.assign(kFetchSlots, Bytes());
  Results results = Execute(record, *job);
  if (!job->Abandoned()) {
    job->failure = std::move(results.failure);
    record[kBodySlot] = std::move(results.body);
    record[kResponseCookiesSlot] = TextToBytes(ResponseCookieText(results.headers));
    record[kResponseHeadersSlot] = TextToBytes(results.headers);
    // The request is no longer needed: the results replace it from the start.
    job->buffer = OpenMemoryFile();
    WriteRecord(job->buffer, record);
  }
  // Freed before the caller is told, so that the body is not held three times
  // while the caller reads it back.
  record.clear();
  job->Finish();
}
