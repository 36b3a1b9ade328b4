/*
 * Turns libcurl results and errno values from writing and naming into TransferFailure values, and
 * turns each of those into the English text people read. FailureOfTransfer picks a cause from the
 * CURLcode. It keeps the HTTP status only for an error-status result, and uses the connection's OS
 * error only to tell a refused connection from other connect failures. Results it does not list
 * become kOther, with libcurl's own text in detail. FailureText reads cause, number and detail
 * back, so the write and naming causes need an errno in number, and the stream causes that quote
 * detail need it filled.
 */
#include "queue/transfer_failure.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstring>

// The status is copied into number only for CURLE_HTTP_RETURNED_ERROR; every other cause leaves
// number at 0, so CURLE_PARTIAL_FILE with status 200 gives kClosedEarly and number 0.
TransferFailure FailureOfTransfer(int clientResult, long httpStatus, long osError) {
  TransferFailure failure;
  switch (static_cast<CURLcode>(clientResult)) {
    case CURLE_HTTP_RETURNED_ERROR:
      failure.cause = FailureCause::kHttpStatus;
      failure.number = httpStatus;
      break;
    case CURLE_COULDNT_CONNECT:
      // Only ECONNREFUSED means a refused connection; any other errno, such as EHOSTUNREACH, or 0
      // gives the general kCannotConnect.
      failure.cause = osError == ECONNREFUSED ? FailureCause::kConnectionRefused : FailureCause::kCannotConnect;
      break;
    case CURLE_OPERATION_TIMEDOUT: failure.cause = FailureCause::kTimedOut; break;
    case CURLE_COULDNT_RESOLVE_HOST: failure.cause = FailureCause::kHostNotFound; break;
    case CURLE_RECV_ERROR:
    // A break while receiving and a break while sending are reported as the same cause.
    case CURLE_SEND_ERROR: failure.cause = FailureCause::kConnectionReset; break;
    case CURLE_PARTIAL_FILE:
    // An answer cut off part way and an answer with nothing in it both count as closed early.
    case CURLE_GOT_NOTHING: failure.cause = FailureCause::kClosedEarly; break;
    case CURLE_UNSUPPORTED_PROTOCOL: failure.cause = FailureCause::kNotWebAddress; break;
    case CURLE_URL_MALFORMAT: failure.cause = FailureCause::kNotFetchable; break;
    default:
      failure.cause = FailureCause::kOther;
      // The text is copied into detail so that the failure carries libcurl's reason as a string;
      // FailureText returns it unchanged for kOther.
      failure.detail = curl_easy_strerror(static_cast<CURLcode>(clientResult));
      break;
  }
  return failure;
}

TransferFailure WriteFailure(int error) {
  // A full device and an exhausted quota both count as a full disk; the errno stays in number
  // either way, and EIO gives kCannotWrite instead.
  if (error == ENOSPC || error == EDQUOT) return {FailureCause::kDiskFull, error, {}};
  return {FailureCause::kCannotWrite, error, {}};
}

TransferFailure NamingFailure(int error) { return {FailureCause::kCannotName, error, {}}; }

std::string FailureText(const TransferFailure& failure) {
  switch (failure.cause) {
    case FailureCause::kNone: return std::string();
    case FailureCause::kHttpStatus: return "HTTP " + std::to_string(failure.number);
    case FailureCause::kConnectionRefused: return "connection refused";
    case FailureCause::kCannotConnect: return "cannot connect";
    case FailureCause::kTimedOut: return "timed out";
    case FailureCause::kHostNotFound: return "host not found";
    case FailureCause::kConnectionReset: return "connection reset";
    case FailureCause::kClosedEarly: return "connection closed early";
    case FailureCause::kNotFetchable: return "not an address it can fetch";
    case FailureCause::kNotWebAddress: return "only http and https addresses are fetched (never https to http)";
    case FailureCause::kWrongRange: return "the server sent another range than the one asked for";
    case FailureCause::kDiskFull: return "disk full";
    case FailureCause::kCannotWrite:
      // The wording comes from strerror for the errno in number, so it follows the C library's
      // messages.
      return std::string("cannot write the file: ") + std::strerror(static_cast<int>(failure.number));
    case FailureCause::kCannotName:
      return std::string("cannot name the file: ") + std::strerror(static_cast<int>(failure.number));
    case FailureCause::kOther: return failure.detail;
    case FailureCause::kStreamProtected:
      return "the stream is protected by " + failure.detail + ", which cannot be downloaded";
    case FailureCause::kStreamLive: return "the stream is live (still growing); only finished streams are downloaded";
    case FailureCause::kNotAStream: return "not a stream it can read: " + failure.detail;
    case FailureCause::kStreamKey: return "cannot use the stream's key: " + failure.detail;
    case FailureCause::kCannotDecrypt: return "a segment of the stream does not decrypt with its key";
    case FailureCause::kCannotMux: return "cannot make one video of the stream: " + failure.detail;
    case FailureCause::kIncomplete: return "the video is incomplete: " + failure.detail;
  }
  // Reached only for a cause value outside the enumerators, because each listed case returns.
  return failure.detail;
}
