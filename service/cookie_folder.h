// Where the service keeps the login cookies of the analyses under way: a
// folder of its own (mode 0700) for each running service, inside a private
// base folder, one file (mode 0600) per analysis, removed when the analysis
// ends. Folders left by a service that is no longer running (one that was
// killed) are removed by the next one that starts.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// One cookie file; removed when the object goes.
class ExtractorCookieFile {
 public:
  explicit ExtractorCookieFile(std::string path) : path_(std::move(path)) {}
  ~ExtractorCookieFile();
  ExtractorCookieFile(const ExtractorCookieFile&) = delete;
  ExtractorCookieFile& operator=(const ExtractorCookieFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class CookieFolder {
 public:
  // Makes `base` (0700) when it is missing and checks that it is this user's
  // alone, removes the folders in it of services no longer running, then
  // makes this process's own folder in it. `error()` says why not when that fails.
  explicit CookieFolder(std::string base);
  // Removes the own folder and whatever is still in it.
  ~CookieFolder();
  CookieFolder(const CookieFolder&) = delete;
  CookieFolder& operator=(const CookieFolder&) = delete;

  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // The own folder ("BASE/service-PID").
  const std::string& path() const { return path_; }

  // Writes `text` to a new file (0600) in the own folder. Null, with `error`
  // set (English), when the folder is not ready or the file cannot be written.
  std::unique_ptr<ExtractorCookieFile> Write(std::string_view text, std::string& error);

 private:
  std::string path_;
  std::string error_;
  std::atomic<unsigned> count_{0};
};

// The base folder of the service's cookie folders: "cookies" in the folder of
// the program's own service (OwnServiceFolder: $XDG_RUNTIME_DIR/polvane, else
// $TMPDIR/polvane-UID), which it makes when missing.
std::string DefaultCookieBase();

// Removes the folders "service-PID" in `base` whose process no longer runs,
// with what they hold; how many went.
int SweepCookieFolders(const std::string& base);
