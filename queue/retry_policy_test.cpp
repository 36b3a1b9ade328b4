/*
 * Checks two tables of retry rules for the download queue: which failure causes MayPass counts as
 * worth another try, and how RetryDelayMs grows the wait. SCOPED_TRACE labels each row, so a
 * failed expectation names its case and the loop still checks the other rows.
 */
#include "queue/retry_policy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

TEST(RetryPolicy, TriesAgainOnlyWhatMayPass) {
  struct Row {
    const char* name;
    TransferFailure failure;
    bool mayPass;
  };
  // Among HTTP statuses, only 5xx, 408 and 429 are expected to pass, so 403 and 404 are not. The
  // disk rows carry an errno value, and all of them are expected not to pass.
  const std::vector<Row> rows = {
      {"server error", {FailureCause::kHttpStatus, 503, {}}, true},
      {"request timeout status", {FailureCause::kHttpStatus, 408, {}}, true},
      {"too many requests", {FailureCause::kHttpStatus, 429, {}}, true},
      {"not found", {FailureCause::kHttpStatus, 404, {}}, false},
      {"forbidden", {FailureCause::kHttpStatus, 403, {}}, false},
      {"refused", {FailureCause::kConnectionRefused, 0, {}}, true},
      {"cannot connect", {FailureCause::kCannotConnect, 0, {}}, true},
      {"timed out", {FailureCause::kTimedOut, 0, {}}, true},
      {"reset", {FailureCause::kConnectionReset, 0, {}}, true},
      {"closed early", {FailureCause::kClosedEarly, 0, {}}, true},
      {"wrong range", {FailureCause::kWrongRange, 0, {}}, true},
      {"the client's own reason", {FailureCause::kOther, 0, "something"}, true},
      {"unknown host", {FailureCause::kHostNotFound, 0, {}}, false},
      {"not fetchable", {FailureCause::kNotFetchable, 0, {}}, false},
      {"not a web address", {FailureCause::kNotWebAddress, 0, {}}, false},
      {"disk full", {FailureCause::kDiskFull, ENOSPC, {}}, false},
      {"cannot write", {FailureCause::kCannotWrite, EIO, {}}, false},
      {"cannot name", {FailureCause::kCannotName, EACCES, {}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(MayPass(row.failure), row.mayPass);
  }
}

TEST(RetryPolicy, WaitsLongerAtEachTryUpToTheLongest) {
  struct Row {
    const char* name;
    int tries;
    int firstMs;
    int longestMs;
    long long delayMs;
  };
  // With firstMs 1000, tries 5 gives 1000·2^4 = 16000. Tries 6 would give 32000, which is past
  // 30000, so the cap returns 30000. Tries 200 must still return the cap rather than an overflowed
  // doubling. A firstMs of 0 stays 0 however often it is doubled.
  const std::vector<Row> rows = {
      {"first retry", 1, 1000, 30000, 1000},
      {"second retry doubles", 2, 1000, 30000, 2000},
      {"fifth retry", 5, 1000, 30000, 16000},
      {"capped", 6, 1000, 30000, 30000},
      {"many tries do not overflow", 200, 1000, 30000, 30000},
      {"no wait", 3, 0, 30000, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RetryDelayMs(row.tries, row.firstMs, row.longestMs), row.delayMs);
  }
}

}  // namespace
