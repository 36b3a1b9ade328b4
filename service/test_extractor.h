// A stand-in extractor for the service's tests: a small shell script written
// by each test, which records its arguments in a log file, and the request
// targets and settings those tests ask the service with.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "service/parse_service.h"
#include "testing/test_folder.h"

// A stand-in extractor whose body is `body` (shell), logging each start.
class FakeExtractor {
 public:
  explicit FakeExtractor(const std::string& body) {
    const std::string stem = testing::TempDir() + "fake-extractor-" + std::to_string(getpid()) + "-" +
                             std::to_string(++count_);
    path_ = stem + ".sh";
    log_ = stem + ".log";
    std::remove(log_.c_str());
    std::ofstream(path_) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\" >> '" << log_
                         << "'; done\necho >> '" << log_ << "'\n"
                         << body;
    ::chmod(path_.c_str(), 0755);
  }
  ~FakeExtractor() {
    std::remove(path_.c_str());
    std::remove(log_.c_str());
  }
  const std::string& path() const { return path_; }
  // One line per start: the arguments, each followed by "|".
  std::vector<std::string> starts() const {
    std::vector<std::string> lines;
    std::istringstream log(Content(log_));
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }

 private:
  static inline int count_ = 0;
  std::string path_;
  std::string log_;
};

// Prints `json` as the extractor's answer.
inline std::string Printing(const std::string& json) { return "cat <<'END_OF_JSON'\n" + json + "\nEND_OF_JSON\n"; }

inline std::string Target(const std::string& address, const std::string& format = "") {
  std::string target = "/parse.php?flag=&format=" + format + "&kw=";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (unsigned char byte : address) {
    target += '%';
    target += kDigits[byte >> 4];
    target += kDigits[byte & 15];
  }
  return target;
}

// The settings of a service only its own user reaches (like the one the
// program starts): the made-up hosts of these tests are not looked up.
inline ParseServiceSettings OwnUsersSettings() {
  ParseServiceSettings settings;
  settings.allowPrivateTargets = true;
  return settings;
}

