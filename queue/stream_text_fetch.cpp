/*
 * Fetches small playlist or manifest texts and asks file sizes with libcurl, blocking the caller.
 * FetchStreamText builds a fresh easy handle for each attempt, gathers the body in memory through
 * OnBody, and tries a passing failure again after a back-off that Wait cuts short on cancel.
 * RangedSize sends one request for the first byte and reads the size from the answer's headers. In
 * both, the progress callback aborts the transfer once the shared cancel flag is set.
 */
#include "queue/stream_text_fetch.h"

#include <curl/curl.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "queue/answer_head.h"
#include "queue/queue_transfer.h"
#include "queue/retry_policy.h"

namespace {

// State of one attempt, shared with the libcurl callbacks through their user pointer.
struct Reading {
  std::string body;
  const std::atomic<bool>* cancel = nullptr;
  bool tooLarge = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* reading = static_cast<Reading*>(user);
  // The limit is checked before appending, so the body never grows past kLargestStreamText;
  // returning 0 makes libcurl abort the transfer with a write error.
  if (static_cast<std::int64_t>(reading->body.size() + size * count) > kLargestStreamText) {
    reading->tooLarge = true;
    return 0;
  }
  reading->body.append(data, size * count);
  return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A nonzero return aborts the transfer, so a cancel takes effect at the next progress call.
  return static_cast<Reading*>(user)->cancel->load() ? 1 : 0;
}

// Waits `milliseconds`, or less when cancelled.
void Wait(long long milliseconds, const std::atomic<bool>& cancel) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!cancel.load() && std::chrono::steady_clock::now() < until) {
    // Sleeps in 20 ms steps, so a cancel ends the wait within about that long.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

std::optional<FetchedAnswer> FetchStreamText(const std::string& address, const Text& headers,
                                             const QueueOptions& options, const std::atomic<bool>& cancel,
                                             TransferFailure& failure) {
  InitTransfersOnce();
  for (int attempt = 1;; ++attempt) {
    Reading reading;
    reading.cancel = &cancel;
    CURL* easy = curl_easy_init();
    curl_slist* lines = HeaderList(headers);
    SetRequestBasics(easy, address, options);
    // An empty string asks for every encoding libcurl supports and has it decode the body, so the
    // size limit counts decoded bytes.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reading);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &reading);
    if (lines != nullptr) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, lines);
    const CURLcode result = curl_easy_perform(easy);
    long status = 0;
    long osError = 0;
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    // The effective URL belongs to the handle, so it is copied into the answer before
    // curl_easy_cleanup.
    FetchedAnswer answer{std::move(reading.body), effective != nullptr ? effective : address};
    curl_easy_cleanup(easy);
    curl_slist_free_all(lines);
    if (result == CURLE_OK) return answer;
    // Once cancel is set, any failure is reported as "cancelled", ahead of the size limit and the
    // libcurl error.
    if (cancel.load()) {
      failure = TransferFailure{FailureCause::kOther, 0, "cancelled"};
      return std::nullopt;
    }
    if (reading.tooLarge) {
      failure = TransferFailure{FailureCause::kOther, 0, "the playlist is too large"};
      return std::nullopt;
    }
    // The system error is passed on only for a failed connect.
    failure = FailureOfTransfer(result, status, result == CURLE_COULDNT_CONNECT ? osError : 0);
    // Example: with tries 3, attempts 1 and 2 wait and try again, and attempt 3 returns its
    // failure; tries of 1 or less allow one attempt.
    if (!MayPass(failure) || attempt >= options.tries) return std::nullopt;
    Wait(RetryDelayMs(attempt, options.firstRetryDelayMs, options.longestRetryDelayMs), cancel);
  }
}

namespace {

std::size_t OnSizeHeader(char* data, std::size_t size, std::size_t count, void* user) {
  TakeAnswerHeadLine(*static_cast<AnswerHead*>(user), std::string_view(data, size * count));
  return size * count;
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

int OnSizeProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

}  // namespace

std::optional<std::int64_t> RangedSize(const std::string& address, const Text& headers, const QueueOptions& options,
                                       const std::atomic<bool>& cancel) {
  InitTransfersOnce();
  AnswerHead head;
  CURL* easy = curl_easy_init();
  curl_slist* lines = HeaderList(headers);
  SetRequestBasics(easy, address, options);
  curl_easy_setopt(easy, CURLOPT_RANGE, "0-0");
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnSizeHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &head);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnSizeProgress);
  // libcurl takes a plain void pointer; OnSizeProgress only loads the flag through it.
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
  if (lines != nullptr) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, lines);
  // A server that ignores Range sends the whole file: only its head is wanted.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(1) << 20);
  const CURLcode result = curl_easy_perform(easy);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(easy);
  curl_slist_free_all(lines);
  // Any answer but 206, a 200 carrying the whole file among them, gives no size.
  if (result != CURLE_OK || status != 206) return std::nullopt;
  const AnswerCheck check = CheckAnswerHead(status, head, 0);
  // Only an answer that fits as a range with a positive total gives a size.
  if (check.fit != AnswerFit::kRange || check.total <= 0) return std::nullopt;
  return check.total;
}
