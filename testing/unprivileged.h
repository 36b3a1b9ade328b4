// Test support for permission checks, which root passes by: running a check
// as the user `nobody`.
#pragma once

#include <functional>
#include <optional>
#include <string>

// The user and group `nobody` (and `nogroup`) of Debian.
inline constexpr unsigned kNobodyId = 65534;

// Runs `check` where permissions bind. When this process is root, `path` (a
// file or folder, not what lies under it) is given to nobody first and the
// check runs in a child process as nobody, without other groups; otherwise
// it runs here. The check's result; nothing when the path could not be
// given away, the child could not become nobody or did not report.
std::optional<bool> CheckUnprivileged(const std::string& path, const std::function<bool()>& check);
