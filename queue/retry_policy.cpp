/*
 * Sorts transfer failures into those worth another try and those that are not, and gives the
 * back-off delay before a given try.
 */
#include "queue/retry_policy.h"

#include <algorithm>

bool MayPass(const TransferFailure& failure) {
  switch (failure.cause) {
    case FailureCause::kHttpStatus:
      // Server errors, 408 and 429 may pass; any other status, such as 404, does not.
      return failure.number >= 500 || failure.number == 408 || failure.number == 429;
    case FailureCause::kConnectionRefused:
    case FailureCause::kCannotConnect:
    case FailureCause::kTimedOut:
    case FailureCause::kConnectionReset:
    case FailureCause::kClosedEarly:
    case FailureCause::kWrongRange:
    case FailureCause::kOther:
      return true;
    case FailureCause::kNone:
    case FailureCause::kHostNotFound:
    case FailureCause::kNotFetchable:
    case FailureCause::kNotWebAddress:
    case FailureCause::kDiskFull:
    case FailureCause::kCannotWrite:
    case FailureCause::kCannotName:
    case FailureCause::kStreamProtected:
    case FailureCause::kStreamLive:
    case FailureCause::kNotAStream:
    case FailureCause::kStreamKey:
    case FailureCause::kCannotDecrypt:
    case FailureCause::kCannotMux:
    case FailureCause::kIncomplete:
      return false;
  }
  // Reached only for a cause value outside the listed ones.
  return false;
}

long long RetryDelayMs(int tries, int firstMs, int longestMs) {
  // The delay doubles per try, e.g. firstMs 500: try 1 waits 500, try 2 waits 1000, try 3 waits
  // 2000, up to longestMs. Zero or fewer tries count as the first, and capping at 20 doublings
  // keeps the shift of an int within long long.
  const int doublings = std::clamp(tries - 1, 0, 20);
  return std::min<long long>(longestMs, static_cast<long long>(firstMs) << doublings);
}
