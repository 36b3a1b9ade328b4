// Test support: fresh folders in the temporary directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

// A fresh folder "polvane-PREFIX-XXXXXX" in the temporary directory, ending
// in "/"; empty when none could be made. It stays after the test.
Path FreshDirectory(std::string_view prefix = "test");

// A fresh folder in the temporary directory, removed with all it holds when
// the object goes.
class TestFolder {
 public:
  explicit TestFolder(std::string_view prefix = "merge");
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // The folder, without a final "/"; empty when it could not be made.
  const Path& path() const { return path_; }
  Path In(const std::string& name) const { return path_ + "/" + name; }

  // Writes `content` to the file `name` in the folder; its path.
  Path Put(const std::string& name, const std::string& content) const;

  // The names in the folder, hidden ones included, sorted.
  std::vector<std::string> Names() const;

 private:
  Path path_;
};

// The content of the file as text; empty when it cannot be read.
std::string Content(const Path& path);
