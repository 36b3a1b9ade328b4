// Why a download stopped, kept as a cause and its detail; the text people
// read is made from it where it is shown.
#pragma once

#include <string>

enum class FailureCause {
  kNone,
  kHttpStatus,         // the server answered with an error status (`number`)
  kConnectionRefused,  // nothing listens at the address
  kCannotConnect,      // no connection for another reason
  kTimedOut,           // no connection, or no byte, within the time allowed
  kHostNotFound,
  kConnectionReset,
  kClosedEarly,        // the answer ended before the file did
  kNotFetchable,       // not an address the client can fetch
  kNotWebAddress,      // an address (or a redirect) of another scheme than http or https,
                       // or from https to plain http
  kWrongRange,         // the server sent another range than the one asked for
  kDiskFull,
  kCannotWrite,        // another write error (`number` is the errno value)
  kCannotName,         // the complete file could not take its name (errno)
  kOther,              // the HTTP client's own reason, in `detail`
  kStreamProtected,    // a stream under DRM or sample encryption; `detail` names the scheme
  kStreamLive,         // a live stream, still growing
  kNotAStream,         // a stream's playlist or manifest that cannot be read; `detail` says why
  kStreamKey,          // a stream's key could not be fetched (`detail`: why) or used
  kCannotDecrypt,      // a stream's segment did not decrypt with its key
  kCannotMux,          // the stream's tracks could not be made one video; `detail` says why (UTF-8)
  kIncomplete,         // the muxed video is shorter than its stream; `detail` gives both lengths ("2.0 s / 12.0 s")
};

struct TransferFailure {
  FailureCause cause = FailureCause::kNone;
  long number = 0;     // the HTTP status or errno value the cause names
  std::string detail;  // the client's own text, for kOther

  bool operator==(const TransferFailure&) const = default;
};

// The failure of a transfer that ended with the HTTP client's result
// `clientResult` (a CURLcode, not CURLE_OK), the answer's status and the
// system's error number of the connection (0 when none).
TransferFailure FailureOfTransfer(int clientResult, long httpStatus, long osError);

// A write to the part file failed with errno value `error`: kDiskFull for a
// full disk or quota, else kCannotWrite.
TransferFailure WriteFailure(int error);

// The complete file could not take its name: errno value `error`.
TransferFailure NamingFailure(int error);

// The failure in plain English: "HTTP 404", "connection refused", "timed
// out", "disk full", "cannot write the file: Input/output error", ... Empty
// for kNone.
std::string FailureText(const TransferFailure& failure);
