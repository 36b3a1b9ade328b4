#include "queue/queue_transfer.h"

#include <string>

#include "queue/row_headers.h"
#include "queue/transfer_pacing.h"
#include "text/ascii.h"

namespace {

constexpr long kBufferBytes = 256 * 1024;

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  TakeAnswerHeadLine(static_cast<QueueTransfer*>(user)->head, std::string_view(data, size * count));
  return size * count;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<QueueTransfer*>(user);
  const std::size_t bytes = size * count;
  if (transfer->pacing == nullptr) return transfer->receiver->Receive(*transfer, data, bytes);
  if (!transfer->pacing->Admit(transfer, bytes)) return CURL_WRITEFUNC_PAUSE;
  const std::size_t taken = transfer->receiver->Receive(*transfer, data, bytes);
  if (taken == CURL_WRITEFUNC_PAUSE) {
    transfer->pacing->Refund(bytes);
  } else if (taken < bytes) {
    transfer->pacing->Refund(bytes - taken);
  }
  return taken;
}

}  // namespace

curl_slist* HeaderList(std::string_view headers) {
  curl_slist* list = nullptr;
  for (const std::string& line : RowHeaderLines(headers)) list = curl_slist_append(list, line.c_str());
  return list;
}

void InitTransfersOnce() {
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

void SetRequestBasics(CURL* easy, const std::string& address, const QueueOptions& options) {
  curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
  // Web addresses only, also after a redirect, and https never to plain http:
  // a row cannot make the queue read a local file or talk to another service.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, StartsWithNoCase(address, "https://") ? "https" : "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  // A row's Cookie (and Authorization) header belongs to the row's host: a
  // redirect to another host or port goes without it.
  curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connectTimeoutSeconds));
  if (!options.certificateFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.certificateFile.c_str());
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stallSeconds));
  const CurlProxy proxy = CurlProxyOf(options.proxy);
  if (proxy.set) {
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.proxy.c_str());
    if (!proxy.proxy.empty()) curl_easy_setopt(easy, CURLOPT_NOPROXY, proxy.noProxy.c_str());
    if (!proxy.user.empty()) {
      curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
      curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
    }
  }
}

QueueTransfer* StartTransfer(CURLM* multi, TransferReceiver& receiver, std::size_t item, std::size_t range,
                             const DownloadItem& request, const char* rangeText, const std::string& ifRange,
                             const QueueOptions& options, TransferPacing* pacing) {
  auto* transfer = new QueueTransfer;
  transfer->receiver = &receiver;
  transfer->pacing = pacing;
  transfer->item = item;
  transfer->range = range;
  transfer->easy = curl_easy_init();
  CURL* easy = transfer->easy;
  SetRequestBasics(easy, request.address, options);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, pacing != nullptr ? pacing->BufferBytes(kBufferBytes) : kBufferBytes);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
  transfer->headers = HeaderList(request.headers);
  // The range is wanted only of the file whose other bytes arrived already.
  if (!ifRange.empty()) transfer->headers = curl_slist_append(transfer->headers, ("If-Range: " + ifRange).c_str());
  if (transfer->headers != nullptr) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
  curl_easy_setopt(easy, CURLOPT_RANGE, rangeText);
  curl_multi_add_handle(multi, easy);
  return transfer;
}

void EndTransfer(CURLM* multi, QueueTransfer* transfer) {
  if (transfer->pacing != nullptr) transfer->pacing->Forget(transfer);
  curl_multi_remove_handle(multi, transfer->easy);
  curl_easy_cleanup(transfer->easy);
  curl_slist_free_all(transfer->headers);
  delete transfer;
}

QueueTransfer* TransferOf(CURL* easy) {
  char* transfer = nullptr;
  curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
  return reinterpret_cast<QueueTransfer*>(transfer);
}

long AnswerStatus(const QueueTransfer& transfer) {
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

TransferFailure FailureOf(const QueueTransfer& transfer, CURLcode result) {
  if (transfer.wrongRange) return {FailureCause::kWrongRange, 0, {}};
  long osError = 0;
  if (result == CURLE_COULDNT_CONNECT) curl_easy_getinfo(transfer.easy, CURLINFO_OS_ERRNO, &osError);
  return FailureOfTransfer(result, AnswerStatus(transfer), osError);
}
