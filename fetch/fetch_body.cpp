#include "fetch/fetch_body.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "fetch/fetch_record.h"
#include "fetch/fetch_worker.h"
#include "fetch/worker_threads.h"
#include "text/bytes.h"
#include "text/text_build.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kProgressPeriod = std::chrono::milliseconds(100);

BodyFetch Failed(BodyFetch::Status status, std::string why, int httpStatus = 0) {
  BodyFetch result;
  result.status = status;
  result.httpStatus = httpStatus;
  result.why = std::move(why);
  return result;
}

// The status code of the first line of a raw header block; 0 when none.
int StatusCodeOf(std::string_view headers) {
  const std::size_t blank = headers.find(' ');
  if (!headers.starts_with("HTTP/") || blank == std::string_view::npos) return 0;
  int code = 0;
  for (std::size_t i = blank + 1; i < headers.size() && i < blank + 4; ++i) {
    if (headers[i] < '0' || headers[i] > '9') return 0;
    code = code * 10 + (headers[i] - '0');
  }
  return code;
}

// Tells a waiting caller that its worker has finished.
struct Waiter {
  std::mutex mutex;
  std::condition_variable finished;
};

}  // namespace

BodyFetch FetchBody(const std::string& address, const BodyFetchLimits& limits, const BodyProgress& progress,
                    const std::atomic<bool>* stop, const std::string& proxy) {
  if (!address.starts_with("http://") && !address.starts_with("https://")) {
    return Failed(BodyFetch::Status::kNoAnswer, "not an http or https address: " + address);
  }
  auto waiter = std::make_shared<Waiter>();
  auto job = std::make_shared<FetchJob>([waiter] {
    std::lock_guard<std::mutex> lock(waiter->mutex);
    waiter->finished.notify_all();
  });
  job->bodyLimit = limits.bodyLimit;
  job->proxy = proxy;
  FetchRecord record(kFetchSlots);
  record[kAddressSlot] = TextToBytes(address);
  record[kMethodSlot] = TextToBytes("GET");
  // Redirects are followed; an https address never to plain http.
  record[kRedirectsSlot] = TextToBytes(FlagText(true));
  if (!WriteRecord(job->buffer, record)) return Failed(BodyFetch::Status::kNoAnswer, "out of memory");
  if (!StartFetchWorker(job)) {
    return Failed(BodyFetch::Status::kNoAnswer, "no thread could be started for the request");
  }

  const Clock::time_point start = Clock::now();
  Clock::time_point lastArrival = start;
  std::int64_t lastReceived = -1;
  BodyFetch::Status givenUp = BodyFetch::Status::kOk;
  std::string why;
  {
    std::unique_lock<std::mutex> lock(waiter->mutex);
    while (!job->Finished()) {
      waiter->finished.wait_for(lock, kProgressPeriod, [&job] { return job->Finished(); });
      if (job->Finished()) break;
      const Clock::time_point now = Clock::now();
      const std::int64_t received = job->received.load(std::memory_order_relaxed);
      if (received != lastReceived) {
        lastReceived = received;
        lastArrival = now;
        if (progress) {
          lock.unlock();
          progress(received, job->expected.load(std::memory_order_relaxed));
          lock.lock();
        }
      }
      if (stop != nullptr && stop->load()) {
        givenUp = BodyFetch::Status::kStopped;
        why = "stopped";
      } else if (now - lastArrival >= std::chrono::seconds(limits.stallSeconds)) {
        givenUp = BodyFetch::Status::kStalled;
        why = "nothing arrived for " + std::to_string(limits.stallSeconds) + " seconds";
      } else if (now - start >= std::chrono::seconds(limits.timeLimitSeconds)) {
        givenUp = BodyFetch::Status::kStalled;
        why = "not complete within " + std::to_string(limits.timeLimitSeconds) + " seconds";
      }
      if (givenUp != BodyFetch::Status::kOk) break;
    }
  }
  if (givenUp != BodyFetch::Status::kOk && !job->Finished()) {
    job->Abandon();
    return Failed(givenUp, why);
  }
  job->Abandon();  // finished: nothing more will be written

  FetchRecord results;
  SeekToStart(job->buffer);
  if (!TakeRecord(job->buffer, results)) results.assign(kFetchSlots, Bytes());
  CloseFile(job->buffer);
  const Bytes& headers = results[kResponseHeadersSlot];
  const int status = StatusCodeOf(std::string_view(reinterpret_cast<const char*>(headers.data()), headers.size()));
  if (job->failure.find("larger than the limit") != std::string::npos) {
    return Failed(BodyFetch::Status::kTooLarge, job->failure, status);
  }
  if (status == 0) {
    return Failed(BodyFetch::Status::kNoAnswer, job->failure.empty() ? "no answer" : job->failure);
  }
  if (!job->failure.empty()) return Failed(BodyFetch::Status::kCutShort, job->failure, status);
  if (status != 200) return Failed(BodyFetch::Status::kHttpStatus, "HTTP " + std::to_string(status), status);
  if (progress) progress(static_cast<std::int64_t>(results[kBodySlot].size()), job->expected.load());
  BodyFetch result;
  result.status = BodyFetch::Status::kOk;
  result.httpStatus = status;
  result.body.assign(results[kBodySlot].begin(), results[kBodySlot].end());
  return result;
}
