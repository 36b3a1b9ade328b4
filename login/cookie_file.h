// A login's cookies on the disk for as long as one analysis runs: a private
// file (mode 0600) in the program's private runtime folder (0700), removed
// when the object goes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class CookieFile {
 public:
  // Writes `text` into a new file "login-PID-XXXXXX.txt" in `folder`, which
  // is made (0700) when missing and must be the user's own and closed to
  // others. Null when the folder cannot be used or the file cannot be made
  // or written (nothing is left behind then); `error` then says why, in
  // English.
  static std::unique_ptr<CookieFile> Write(const std::string& folder, std::string_view text, std::string* error);
  // Removes the file.
  ~CookieFile();
  CookieFile(const CookieFile&) = delete;
  CookieFile& operator=(const CookieFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  explicit CookieFile(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// The folder the program's cookie files go into: $XDG_RUNTIME_DIR/polvane,
// or $TMPDIR/polvane-UID (/tmp when TMPDIR is not set) without a runtime
// directory: the folder of the program's own service.
std::string CookieFileFolder();

// Removes the cookie files in `folder` that a run of the program, no longer
// running, left behind when it ended abruptly; files of running processes
// stay. The count removed.
int RemoveLeftCookieFiles(const std::string& folder);
