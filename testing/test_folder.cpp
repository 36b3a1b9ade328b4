/*
 * Makes uniquely named folders under TempDirectory() with mkdtemp. FreshDirectory leaves its
 * folder in place and returns it with a trailing "/", while TestFolder owns its folder and removes
 * it in its destructor; Put, Names and Content write and read files inside it.
 */
#include "testing/test_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>

namespace {

// Makes "polvane-PREFIX-XXXXXX" in the temporary directory; its path without
// a final "/", or empty.
Path MakeFolder(std::string_view prefix) {
  std::string pattern = TempDirectory() + "polvane-" + std::string(prefix) + "-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place, so on success pattern holds the created path.
  return ::mkdtemp(pattern.data()) == nullptr ? Path() : pattern;
}

}  // namespace

Path FreshDirectory(std::string_view prefix) {
  const Path folder = MakeFolder(prefix);
  return folder.empty() ? Path() : folder + "/";
}

TestFolder::TestFolder(std::string_view prefix) : path_(MakeFolder(prefix)) {}

TestFolder::~TestFolder() {
  std::error_code ignored;
  // Removal errors land in ignored instead of being thrown; an empty path from a failed mkdtemp is
  // skipped.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

Path TestFolder::Put(const std::string& name, const std::string& content) const {
  const Path file = In(name);
  WriteWholeFile(file, Bytes(content.begin(), content.end()));
  return file;
}

std::vector<std::string> TestFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator yields entries in no set order, so sorting gives callers a stable list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Content(const Path& path) {
  const Bytes bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}
