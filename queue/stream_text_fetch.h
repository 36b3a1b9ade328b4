// Fetching a stream's playlist or manifest: a small answer read whole into
// memory with the item's request headers, blocking its caller (a stream
// download plans on a thread of its own); and asking a file's size.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "queue/download_queue.h"
#include "queue/transfer_failure.h"
#include "text/text.h"

// The largest playlist or manifest read, in bytes.
inline constexpr std::int64_t kLargestStreamText = std::int64_t{64} << 20;

struct FetchedAnswer {
  std::string body;
  std::string address;  // where the answer came from, after redirects
};

// Fetches `address` with the header lines `headers` ("Name: value\r\n"
// each), following redirects, within the queue's time limits; a failure
// that may pass (MayPass) is tried again up to `options.tries` times.
// Nothing when it fails, with `failure` saying why (an answer over
// kLargestStreamText is kOther); `cancel` stops it (failure kOther,
// "cancelled").
std::optional<FetchedAnswer> FetchStreamText(const std::string& address, const Text& headers,
                                             const QueueOptions& options, const std::atomic<bool>& cancel,
                                             TransferFailure& failure);

// The size of the file at `address` when its server honours Range (a
// request for its first byte answered 206 with the size); nothing otherwise
// or when the request fails.
std::optional<std::int64_t> RangedSize(const std::string& address, const Text& headers, const QueueOptions& options,
                                       const std::atomic<bool>& cancel);
