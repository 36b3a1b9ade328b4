// FetchBody: one GET whose whole body is wanted, for a caller on a thread of
// its own (no window to keep alive), with a bound on its size and on how long
// it may stall, progress as it arrives, and a way to give up from outside.
// The request goes through the same worker, client settings and limits as
// every other fetch.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "fetch/fetch_limits.h"

struct BodyFetchLimits {
  std::int64_t bodyLimit = kDefaultBodyLimit;  // bytes
  int stallSeconds = 30;                       // no byte for this long ends it
  int timeLimitSeconds = 600;                  // the whole request
};

struct BodyFetch {
  enum class Status {
    kOk,          // status 200 and the whole body
    kNoAnswer,    // no response: no connection, refused settings, a bad redirect...
    kHttpStatus,  // a response other than 200; see httpStatus
    kCutShort,    // the connection broke before the body was whole
    kTooLarge,    // the body is over the limit
    kStalled,     // nothing arrived for the stall time, or the time limit passed
    kStopped,     // the caller's stop flag was raised
  };
  Status status = Status::kNoAnswer;
  int httpStatus = 0;  // of the final response; 0 when none arrived
  std::string body;    // only with kOk
  std::string why;     // in English; empty with kOk
};

// Called now and then while the body arrives: bytes so far and the length
// the server announced (-1 when none).
using BodyProgress = std::function<void(std::int64_t received, std::int64_t expected)>;

// Fetches `address` (an http:// or https:// address, as written) and waits
// for the whole body, calling `progress` (may be empty) on this thread about
// ten times a second. Gives up when `stop` (may be null) becomes true. When
// `proxy` ("SCHEME://[USER:PASSWORD@]HOST:PORT") is given, the request goes
// through it; otherwise directly. Never throws; everything but kOk leaves
// `body` empty.
BodyFetch FetchBody(const std::string& address, const BodyFetchLimits& limits = {},
                    const BodyProgress& progress = {}, const std::atomic<bool>* stop = nullptr,
                    const std::string& proxy = {});
