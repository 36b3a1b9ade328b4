// Test support: waiting for a condition instead of for a fixed time.
#pragma once

#include <chrono>
#include <functional>

// Checks `condition` every few milliseconds until it holds or `limit` has
// passed; true when it held.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::seconds(30));
