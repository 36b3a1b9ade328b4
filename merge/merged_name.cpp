#include "merge/merged_name.h"

#include "platform/paths.h"

namespace {

// The name as the file system spells it: file names here are UTF-8.
constexpr std::string_view kMergedName = "合并后的视频.";

}  // namespace

Path MergedFilePath(const Path& runDirectory, std::span<const Path> rows) {
  Path path = runDirectory;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path += Path(kMergedName);
  if (rows.size() >= 2) {
    // A plain byte search: the path is not GBK, so no double-byte stepping.
    const Path& second = rows[1];
    const std::size_t dot = second.rfind('.');
    if (dot != Path::npos) path.append(second, dot + 1);
  }
  return path;
}

Path JoinedFilePath(const Path& runDirectory, std::span<const Path> rows) {
  Path path = runDirectory;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path += Path(kMergedName);
  if (!rows.empty()) {
    const Path name = NameOf(rows[0]);
    const std::size_t dot = name.rfind('.');
    if (dot != Path::npos && dot > 0) path.append(name, dot + 1);
  }
  return path;
}
