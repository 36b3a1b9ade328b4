#include "queue/stream_download.h"

// How a stream download fetches the AES-128 keys of its segments: each key
// once, with the item's headers, retried as the queue retries.
#include <algorithm>

#include "queue/retry_policy.h"

namespace {

// A key file is 16 bytes; anything much longer is no key.
constexpr std::size_t kLargestKey = 4096;

}  // namespace

void StreamDownload::StartKey(CURLM* multi, const std::string& address) {
  const DownloadItem request{address, item_.request.headers, Path(), false, {}, {}};
  QueueTransfer* transfer = StartTransfer(multi, *this, index_, 0, request, nullptr, std::string(), options_);
  Fetch fetch;
  fetch.key = address;
  fetches_[transfer] = std::move(fetch);
  keys_[address].fetching = true;
}

std::size_t StreamDownload::ReceiveKey(Fetch& fetch, const char* data, std::size_t size) {
  if (fetch.body.size() + size > kLargestKey) return 0;
  fetch.body.append(data, size);
  return size;
}

void StreamDownload::KeyEnded(Fetch& fetch, CURLcode result, QueueTransfer& transfer) {
  Key& key = keys_[fetch.key];
  key.fetching = false;
  if (result == CURLE_OK) {
    key.bytes = AesKeyFromBytes(fetch.body);
    if (!key.bytes) failed_ = TransferFailure{FailureCause::kStreamKey, 0, "the key is not 16 bytes"};
    return;
  }
  if (fetch.body.size() >= kLargestKey) {
    failed_ = TransferFailure{FailureCause::kStreamKey, 0, "the key is not 16 bytes"};
    return;
  }
  const TransferFailure failure = FailureOf(transfer, result);
  ++key.tries;
  if (MayPass(failure) && key.tries < options_.tries) {
    ++item_.retries;
    key.due = QueueClock::now() +
              std::chrono::milliseconds(RetryDelayMs(key.tries, options_.firstRetryDelayMs, options_.longestRetryDelayMs));
    return;
  }
  failed_ = TransferFailure{FailureCause::kStreamKey, failure.number, FailureText(failure)};
}
