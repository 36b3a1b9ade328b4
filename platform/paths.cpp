/*
 * Splits "/"-separated paths at their last "/" only, so DirectoryOf(p) + NameOf(p) always gives p
 * back; hidden sibling names are built from those two parts.
 */
#include "platform/paths.h"

Path DirectoryOf(const Path& path) {
  const std::size_t slash = path.rfind('/');
  return slash == Path::npos ? Path() : path.substr(0, slash + 1);
}

Path NameOf(const Path& path) {
  const std::size_t slash = path.rfind('/');
  return slash == Path::npos ? path : path.substr(slash + 1);
}

Path HiddenNameBeside(const Path& path, std::string_view suffix) {
  Path hidden = DirectoryOf(path);
  hidden += '.';
  hidden += NameOf(path);
  hidden += suffix;
  return hidden;
}
