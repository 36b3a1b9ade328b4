// One request of the download queue on libcurl: the transfer of one range of
// one item, set up on the queue's multi handle and taken down again.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string_view>

#include "queue/answer_head.h"
#include "queue/download_queue.h"
#include "queue/transfer_failure.h"

struct QueueTransfer;
class TransferPacing;

// Takes the body bytes of a transfer: how many it took (fewer ends the
// transfer), as libcurl's write callback does.
class TransferReceiver {
 public:
  virtual ~TransferReceiver() = default;
  virtual std::size_t Receive(QueueTransfer& transfer, const char* data, std::size_t size) = 0;
};

struct QueueTransfer {
  TransferReceiver* receiver = nullptr;
  TransferPacing* pacing = nullptr;  // the queue's speed limit; null: none
  std::size_t item = 0;
  std::size_t range = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  bool checked = false;      // the answer's status has been looked at
  bool reachedEnd = false;   // stopped on purpose at the range's end
  bool rangeless = false;    // stopped because its item restarted cleanly
  bool wrongRange = false;   // the answer was another range than the one asked for
  bool changed = false;      // the answer is of another file than what arrived before
  bool sameAsFinished = false;  // the answer is of the complete file an earlier run left
  std::int64_t answerTotal = -1;  // the file's size the answer named
  int diskError = 0;         // errno of a failed write
  AnswerHead head;
};

// Starts fetching `rangeText` ("START-END" or "START-") of `request` on
// `multi`, its body going to `receiver`, with the queue's time limits, the
// row's header lines (RowHeaderLines) and, when `ifRange` is not empty,
// "If-Range: IFRANGE". Its bytes are paid from `pacing`'s budget when one
// is given. The transfer is owned by the caller until EndTransfer.
QueueTransfer* StartTransfer(CURLM* multi, TransferReceiver& receiver, std::size_t item, std::size_t range,
                             const DownloadItem& request, const char* rangeText, const std::string& ifRange,
                             const QueueOptions& options, TransferPacing* pacing = nullptr);

// Takes the transfer off `multi` and frees it.
void EndTransfer(CURLM* multi, QueueTransfer* transfer);

// The transfer that `easy` belongs to.
QueueTransfer* TransferOf(CURL* easy);

// Why a transfer that ended with `result` failed.
TransferFailure FailureOf(const QueueTransfer& transfer, CURLcode result);

// The answer's status, or 0 before one arrived.
long AnswerStatus(const QueueTransfer& transfer);

// The request header lines of `headers` ("Name: value\r\n" each; empty
// lines and stray line breaks left out) as libcurl takes them; null for none.
// The caller frees the list with curl_slist_free_all.
curl_slist* HeaderList(std::string_view headers);

// Sets what every request of the queue shares on `easy`: the address, web
// schemes only (also after a redirect, and https never to plain http),
// redirects followed, HTTP errors as failures, the connect time-out, the
// stall limit, the certificates and the proxy of `options`.
void SetRequestBasics(CURL* easy, const std::string& address, const QueueOptions& options);

// libcurl's global set-up, done once per process.
void InitTransfersOnce();
