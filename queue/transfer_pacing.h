// The queue's speed limit applied to its libcurl transfers: a transfer whose
// block arrives while the shared budget is spent is paused, and the paused
// transfers go on when the budget allows (SpeedLimit).
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <vector>

#include "queue/speed_limit.h"

struct QueueTransfer;

class TransferPacing {
 public:
  // `bytesPerSecond` 0: no limit.
  explicit TransferPacing(std::int64_t bytesPerSecond = 0) : limit_(bytesPerSecond) {}

  // A new limit; with none, every held transfer goes on.
  void SetRate(std::int64_t bytesPerSecond);
  std::int64_t rate() const { return limit_.rate(); }

  // From a transfer's write callback before it takes `size` bytes: true when
  // it may take them (they are paid for); false when the transfer must
  // return CURL_WRITEFUNC_PAUSE, and it is held until Release.
  bool Admit(QueueTransfer* transfer, std::size_t size);
  // Gives back what was paid for bytes the receiver did not take.
  void Refund(std::size_t size);
  // Lets the held transfers go on when the budget allows; from the queue's
  // loop, outside libcurl's callbacks.
  void Release();
  // A transfer that ends is no longer held.
  void Forget(const QueueTransfer* transfer);
  // How long the queue's loop may wait before Release has work: `longest`
  // when nothing is held.
  int WaitMs(int longest);

  // The receive buffer a new transfer gets: small blocks under a limit, so
  // that no block overshoots it by much.
  long BufferBytes(long usual) const;

 private:
  SpeedLimit limit_;
  std::vector<QueueTransfer*> held_;
};
