// The threads fetch workers run on: started one per request, joined once
// ended, and stopped together when the process exits.
#pragma once

#include <memory>

#include "fetch/fetch_worker.h"

// Starts FetchWorker(job) on a new thread of its own, which is joined once
// its run has ended (at a later start or count); false when no thread could
// be started.
bool StartFetchWorker(std::shared_ptr<FetchJob> job);

// How many threads started by StartFetchWorker have not yet ended; those that
// have are joined first, so 0 means every one has fully gone.
int RunningFetchWorkers();

// Tells every running worker to stop and joins each one that ends within
// `timeoutMs`; the number still running. The same runs by itself when the
// process exits (for at most 2 s, after which no worker starts and those left
// end with the process), so that no worker is inside the HTTP client while
// the process takes its libraries down.
int StopFetchWorkers(int timeoutMs);
