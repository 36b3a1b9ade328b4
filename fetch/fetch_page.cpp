#include "fetch/fetch_page.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "fetch/fetch_record.h"
#include "fetch/worker_threads.h"
#include "platform/system.h"
#include "platform/ui_services.h"
#include "text/bytes.h"
#include "text/code_page.h"
#include "text/simplified_chinese.h"
#include "text/text_build.h"
#include "text/text_change.h"
#include "text/text_search.h"

namespace {

constexpr std::int64_t kDefaultLimitMs = 60000;

// FetchPage calls of this thread now waiting, nested ones included.
thread_local int waitingFetches = 0;

FetchRecord RequestRecord(const Text& address, const FetchOptions& options) {
  FetchRecord record(kFetchSlots);
  record[kAddressSlot] = TextToBytes(address);
  record[kMethodSlot] = TextToBytes(options.method == 1 ? "POST" : "GET");
  record[kProxySlot] = TextToBytes(options.proxy);
  record[kHeadersSlot] = TextToBytes(options.headers);
  record[kPostDataSlot] = options.postData;
  record[kCookiesSlot] = TextToBytes(options.cookies);
  record[kRedirectsSlot] = TextToBytes(FlagText(options.allowRedirects.value_or(true)));
  return record;
}

Bytes Converted(Bytes body, int conversion) {
  switch (conversion) {
    case 1:
      return TextToBytes(Utf8ToAnsi(BytesToText(body)));
    case 2:
      return TextToBytes(Big5ToGbkSimplified(BytesToText(body)));
    default:
      return body;
  }
}

constexpr const char* kEndingFailure = "the program is ending";

// A request that got no response: empty Bytes, and the reason when asked for.
Bytes Failed(const FetchOptions& options, const char* why) {
  if (options.error != nullptr) *options.error = why;
  return Bytes();
}

}  // namespace

Bytes FetchPage(Text& address, const FetchOptions& options) {
  if (TrimText(address).empty()) return Failed(options, "the address is blank");
  if (!TextEquals(LeftText(address, 7), "http://") && !TextEquals(LeftText(address, 8), "https://")) {
    address = JoinText("http://", address);
  }

  UiServices& ui = Ui();
  auto job = std::make_shared<FetchJob>([&ui] { ui.Wake(); });
  job->bodyLimit = options.bodyLimit;
  job->mayConnect = options.mayConnect;
  job->environmentProxy = options.environmentProxy;
  if (!WriteRecord(job->buffer, RequestRecord(address, options))) return Failed(options, "out of memory");
  if (ui.Ending()) return Failed(options, kEndingFailure);
  if (!StartFetchWorker(job)) return Failed(options, "no thread could be started for the request");

  // Each wait lasts only for the time left, so that a wake-up meant for
  // something else never stretches the limit; the limit wins over a worker
  // that has just ended.
  const auto start = static_cast<std::uint32_t>(UptimeMs());
  const std::int64_t limitMs =
      options.timeLimit ? static_cast<std::int64_t>(*options.timeLimit) * 1000 : kDefaultLimitMs;
  bool timedOut = false;
  ++waitingFetches;
  for (;;) {
    const std::int64_t left = limitMs - (static_cast<std::uint32_t>(UptimeMs()) - start);
    // A wake-up may be meant for another call; only the job's own flag counts.
    if (!job->Finished() && left > 0 && !ui.Ending()) {
      ui.WaitForEvents(static_cast<int>(std::min<std::int64_t>(left, INT_MAX)));
    }
    const bool finished = job->Finished();
    const std::int64_t elapsed = static_cast<std::uint32_t>(UptimeMs()) - start;
    timedOut = elapsed >= limitMs;
    if (ui.Ending()) break;
    ui.ProcessEvents();
    if (timedOut || finished || ui.Ending()) break;
  }
  --waitingFetches;
  job->Abandon();
  // This call may have taken the wake-up of an enclosing call's worker.
  if (waitingFetches > 0) ui.Wake();

  if (ui.Ending()) return Failed(options, kEndingFailure);
  if (timedOut) {
    if (options.error != nullptr) *options.error = "no answer within the time limit";
    return TextToBytes(kFetchTimeoutMessage);
  }

  FetchRecord results;
  SeekToStart(job->buffer);
  if (!TakeRecord(job->buffer, results)) results.assign(kFetchSlots, Bytes());
  CloseFile(job->buffer);
  if (options.responseHeaders != nullptr) {
    *options.responseHeaders = BytesToText(results[kResponseHeadersSlot]);
  }
  if (options.responseCookies != nullptr) {
    *options.responseCookies = BytesToText(results[kResponseCookiesSlot]);
  }
  if (options.error != nullptr) *options.error = std::move(job->failure);
  return Converted(std::move(results[kBodySlot]), options.conversion);
}
