// When the download queue tries a range again, and how long it waits first.
#pragma once

#include "queue/transfer_failure.h"

// True when a failure of this kind may pass if tried again: a connection that
// failed, broke or timed out, a server error status (5xx, 408, 429), a range
// other than the one asked for, the client's other reasons. False for what
// another try cannot change: another HTTP error status, an unknown host, an
// address it cannot fetch, the disk.
bool MayPass(const TransferFailure& failure);

// The wait in milliseconds before the next try of a range that has failed
// `tries` times in a row (1 or more): `firstMs`, doubled for each further
// failure, at most `longestMs`.
long long RetryDelayMs(int tries, int firstMs, int longestMs);
