/*
 * Table tests check that FailureOfTransfer, WriteFailure and NamingFailure pick the expected cause
 * and number, and that FailureText gives the expected text for each cause. Each row carries a
 * name, and SCOPED_TRACE adds it to any failing expectation, so one loop covers all rows of a
 * table.
 */
#include "queue/transfer_failure.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

TEST(TransferFailure, NamesTheCauseOfTheClientsResult) {
  // status and osError are inputs to FailureOfTransfer; cause, number and text are what it and
  // FailureText must produce.
  struct Row {
    const char* name;
    CURLcode result;
    long status;
    long osError;
    FailureCause cause;
    long number;
    std::string text;
  };
  // "answer cut short" passes status 200 but expects number 0, which proves the status is kept
  // only for an error status. "no route" passes EHOSTUNREACH to show that only ECONNREFUSED reads
  // as refused. "the client's own reason" uses a result the switch does not list, so its expected
  // text is whatever curl_easy_strerror gives.
  const std::vector<Row> rows = {
      {"an error status", CURLE_HTTP_RETURNED_ERROR, 404, 0, FailureCause::kHttpStatus, 404, "HTTP 404"},
      {"refused", CURLE_COULDNT_CONNECT, 0, ECONNREFUSED, FailureCause::kConnectionRefused, 0, "connection refused"},
      {"no route", CURLE_COULDNT_CONNECT, 0, EHOSTUNREACH, FailureCause::kCannotConnect, 0, "cannot connect"},
      {"timed out", CURLE_OPERATION_TIMEDOUT, 0, 0, FailureCause::kTimedOut, 0, "timed out"},
      {"unknown host", CURLE_COULDNT_RESOLVE_HOST, 0, 0, FailureCause::kHostNotFound, 0, "host not found"},
      {"receive broke", CURLE_RECV_ERROR, 0, 0, FailureCause::kConnectionReset, 0, "connection reset"},
      {"send broke", CURLE_SEND_ERROR, 0, 0, FailureCause::kConnectionReset, 0, "connection reset"},
      {"answer cut short", CURLE_PARTIAL_FILE, 200, 0, FailureCause::kClosedEarly, 0, "connection closed early"},
      {"no answer at all", CURLE_GOT_NOTHING, 0, 0, FailureCause::kClosedEarly, 0, "connection closed early"},
      {"another scheme", CURLE_UNSUPPORTED_PROTOCOL, 0, 0, FailureCause::kNotWebAddress, 0,
       "only http and https addresses are fetched (never https to http)"},
      {"a broken address", CURLE_URL_MALFORMAT, 0, 0, FailureCause::kNotFetchable, 0, "not an address it can fetch"},
      {"the client's own reason", CURLE_TOO_MANY_REDIRECTS, 302, 0, FailureCause::kOther, 0,
       curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row runs the conversion and then checks both the stored fields and the rendered text,
    // so a wrong number that FailureText happens to ignore still fails.
    const TransferFailure failure = FailureOfTransfer(row.result, row.status, row.osError);
    EXPECT_EQ(failure.cause, row.cause);
    EXPECT_EQ(failure.number, row.number);
    EXPECT_EQ(FailureText(failure), row.text);
  }
}

// Disk and naming failures: ENOSPC and EDQUOT both become a full disk, another errno keeps its
// strerror text, and a default TransferFailure is kNone and renders empty.
TEST(TransferFailure, NamesTheDisksCause) {
  struct Row {
    const char* name;
    TransferFailure failure;
    FailureCause cause;
    std::string text;
  };
  // The expected texts are the strerror messages for EIO and EACCES, so these rows expect a C
  // library that words them this way.
  const std::vector<Row> rows = {
      {"no space", WriteFailure(ENOSPC), FailureCause::kDiskFull, "disk full"},
      {"over quota", WriteFailure(EDQUOT), FailureCause::kDiskFull, "disk full"},
      {"another write error", WriteFailure(EIO), FailureCause::kCannotWrite,
       "cannot write the file: Input/output error"},
      {"naming", NamingFailure(EACCES), FailureCause::kCannotName, "cannot name the file: Permission denied"},
      {"none", TransferFailure{}, FailureCause::kNone, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.failure.cause, row.cause);
    EXPECT_EQ(FailureText(row.failure), row.text);
  }
}

// The stream causes are built directly, because no conversion here produces them; the rows check
// that FailureText quotes detail where a cause uses it and gives fixed wording where it does not.
TEST(TransferFailure, NamesWhyAStreamCannotBeDownloaded) {
  struct Row {
    const char* name;
    TransferFailure failure;
    FailureCause cause;
    std::string text;
  };
  // A plain array works here as well, since the loop below only needs a range.
  const Row rows[] = {
      {"protected", TransferFailure{FailureCause::kStreamProtected, 0, "Widevine"}, FailureCause::kStreamProtected,
       "the stream is protected by Widevine, which cannot be downloaded"},
      {"live", TransferFailure{FailureCause::kStreamLive, 0, {}}, FailureCause::kStreamLive,
       "the stream is live (still growing); only finished streams are downloaded"},
      {"unreadable", TransferFailure{FailureCause::kNotAStream, 0, "no segment"}, FailureCause::kNotAStream,
       "not a stream it can read: no segment"},
      {"key", TransferFailure{FailureCause::kStreamKey, 0, "HTTP 403"}, FailureCause::kStreamKey,
       "cannot use the stream's key: HTTP 403"},
      {"decrypt", TransferFailure{FailureCause::kCannotDecrypt, 0, {}}, FailureCause::kCannotDecrypt,
       "a segment of the stream does not decrypt with its key"},
      {"mux", TransferFailure{FailureCause::kCannotMux, 0, "no video"}, FailureCause::kCannotMux,
       "cannot make one video of the stream: no video"},
      {"incomplete", TransferFailure{FailureCause::kIncomplete, 0, "2.0 s / 12.0 s"}, FailureCause::kIncomplete,
       "the video is incomplete: 2.0 s / 12.0 s"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.failure.cause, row.cause);
    EXPECT_EQ(FailureText(row.failure), row.text);
  }
}

}  // namespace
