/*
 * Combines a SpeedLimit budget with a list of paused transfers. Admit, called from a write
 * callback, either pays for a block or records the transfer as held. Release, called from the
 * queue's loop, resumes the held transfers with curl_easy_pause once the budget is open, and
 * WaitMs tells that loop how long it may sleep first. BufferBytes shrinks the receive buffers of
 * new transfers under a limit.
 */
#include "queue/transfer_pacing.h"

#include <algorithm>

#include "queue/queue_transfer.h"

namespace {

// The smallest receive buffer under a limit, however low the rate.
constexpr long kSmallestBuffer = 16 * 1024;

}  // namespace

void TransferPacing::SetRate(std::int64_t bytesPerSecond) {
  limit_.SetRate(bytesPerSecond, QueueClock::now());
  // With the limit removed nothing will hold a transfer again, so every paused one is resumed at
  // once.
  if (limit_.rate() == 0) Release();
}

bool TransferPacing::Admit(QueueTransfer* transfer, std::size_t size) {
  const QueueClock::time_point now = QueueClock::now();
  if (!limit_.Open(now)) {
    // A transfer is listed only once however often its callback is refused, so Release resumes it
    // only once.
    if (std::find(held_.begin(), held_.end(), transfer) == held_.end()) held_.push_back(transfer);
    return false;
  }
  limit_.Spend(static_cast<std::int64_t>(size), now);
  return true;
}

// A negative spend gives the paid bytes back to the budget.
void TransferPacing::Refund(std::size_t size) { limit_.Spend(-static_cast<std::int64_t>(size), QueueClock::now()); }

void TransferPacing::Release() {
  if (held_.empty() || !limit_.Open(QueueClock::now())) return;
  // Going on may deliver a kept block at once, which may hold the transfer
  // again: the list is taken first.
  std::vector<QueueTransfer*> going;
  going.swap(held_);
  for (QueueTransfer* transfer : going) curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
}

void TransferPacing::Forget(const QueueTransfer* transfer) { std::erase(held_, transfer); }

int TransferPacing::WaitMs(int longest) {
  if (held_.empty()) return longest;
  const auto until = std::chrono::ceil<std::chrono::milliseconds>(limit_.UntilOpen(QueueClock::now()));
  // Rounded up so that the loop does not wake just before the budget opens; clamped to the range 0
  // to longest.
  return static_cast<int>(std::clamp<long long>(until.count(), 0, longest));
}

long TransferPacing::BufferBytes(long usual) const {
  if (limit_.rate() == 0) return usual;
  // Example: a rate of 1,000,000 gives 62,500 bytes; a rate of 100,000 gives 6,250, raised to
  // 16,384; the result never exceeds usual.
  return static_cast<long>(std::clamp<std::int64_t>(limit_.rate() / 16, kSmallestBuffer, usual));
}
