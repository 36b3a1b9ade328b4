/*
 * Implements the shared byte budget and the parser for rate text. Every public method that takes a
 * time calls Refill first, which credits the budget for the time since the last call it saw. The
 * object therefore needs only the caller's times, given in a non-decreasing order, to stay
 * correct.
 */
#include "queue/speed_limit.h"

#include <algorithm>
#include <cmath>

#include "text/ascii.h"

namespace {

// What the budget may grow to while nothing arrives, in seconds of the rate:
// the transfers cannot catch up much after a pause of their own.
constexpr double kLargestSavingSeconds = 0.125;

}  // namespace

// The credit is seconds × rate, capped at 0.125 s worth of the rate: at 1000 B/s an idle minute
// adds at most 125 bytes. A time no later than the last one adds nothing and does not move last_
// backwards.
void SpeedLimit::Refill(QueueClock::time_point now) {
  if (last_ && now > *last_ && rate_ > 0) {
    const double seconds = std::chrono::duration<double>(now - *last_).count();
    budget_ = std::min(budget_ + seconds * static_cast<double>(rate_), kLargestSavingSeconds * static_cast<double>(rate_));
  }
  if (!last_ || now > *last_) last_ = now;
}

void SpeedLimit::SetRate(std::int64_t bytesPerSecond, QueueClock::time_point now) {
  Refill(now);
  rate_ = bytesPerSecond > 0 ? bytesPerSecond : 0;
  // Removing the limit also clears any debt, so Open answers true at once. The Refill above has
  // already credited the elapsed time at the old rate.
  if (rate_ == 0) budget_ = 0;
}

bool SpeedLimit::Open(QueueClock::time_point now) {
  if (rate_ == 0) return true;
  Refill(now);
  return budget_ >= 0;
}

void SpeedLimit::Spend(std::int64_t bytes, QueueClock::time_point now) {
  if (rate_ == 0) return;
  Refill(now);
  budget_ -= static_cast<double>(bytes);
}

QueueClock::duration SpeedLimit::UntilOpen(QueueClock::time_point now) {
  if (Open(now)) return QueueClock::duration::zero();
  // The wait is the debt divided by the rate: 512 KiB owed at 1 MiB/s gives 0.5 s. The cast
  // truncates, so one tick is added and the returned wait does not fall short of the debt.
  const double seconds = -budget_ / static_cast<double>(rate_);
  return std::chrono::duration_cast<QueueClock::duration>(std::chrono::duration<double>(seconds)) +
         QueueClock::duration(1);
}

std::optional<std::int64_t> ParseByteRate(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && ((text[digits] >= '0' && text[digits] <= '9') || text[digits] == '.')) ++digits;
  const std::string_view number = text.substr(0, digits);
  // The number must start and end with a digit, hold at most one dot and be at most 20 characters
  // long, so "1.", ".5" and "1.2.3" fail. Whatever follows the number must be a known unit.
  if (number.empty() || number.front() == '.' || number.back() == '.' ||
      std::count(number.begin(), number.end(), '.') > 1 || number.size() > 20) {
    return std::nullopt;
  }
  const std::string unit = AsciiLowerText(text.substr(digits));
  double scale = 1;
  if (unit == "k" || unit == "kb" || unit == "kib") {
    scale = 1024.0;
  } else if (unit == "m" || unit == "mb" || unit == "mib") {
    scale = 1024.0 * 1024;
  } else if (unit == "g" || unit == "gb" || unit == "gib") {
    scale = 1024.0 * 1024 * 1024;
  } else if (!unit.empty() && unit != "b") {
    return std::nullopt;
  }
  // By hand, not by the C library, whose decimal point follows the locale.
  double value = 0;
  double place = 0;
  // place stays 0 until the dot, and then shrinks by ten for each digit. For "1.5": value becomes
  // 1, the dot sets place to 1, then place becomes 0.1 and value becomes 1.5.
  for (char c : number) {
    if (c == '.') {
      place = 1;
    } else if (place == 0) {
      value = value * 10 + (c - '0');
    } else {
      place /= 10;
      value += (c - '0') * place;
    }
  }
  const double bytes = std::floor(value * scale);
  // Past 2^53 a double no longer holds every integer, so larger rates are refused.
  // "99999999999999999999G" fails here.
  if (!(bytes <= 9007199254740992.0)) return std::nullopt;
  return static_cast<std::int64_t>(bytes);
}
