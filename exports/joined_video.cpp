/*
 * Decides whether the files of a finished download queue can be joined into one video, and names
 * the result. PartsToJoin relies on NotJoinedReason, so the two agree: an item that is not done,
 * or a stream among several items, blocks joining. JoinedVideoPath then places the joined file
 * beside the first part.
 */
#include "exports/joined_video.h"

#include <algorithm>

#include "platform/paths.h"
#include "queue/file_names.h"
#include "text/code_page.h"

std::vector<Path> PartsToJoin(const QueueProgress& finished) {
  // A single item has no reason against joining, yet still gives no parts, because one file is
  // already whole.
  if (!NotJoinedReason(finished).empty() || finished.items.size() < 2) return {};
  std::vector<Path> parts;
  for (const ItemProgress& item : finished.items) parts.push_back(item.path);
  return parts;
}

std::string NotJoinedReason(const QueueProgress& finished) {
  const bool allDone = std::all_of(finished.items.begin(), finished.items.end(),
                                   [](const ItemProgress& item) { return item.state == ItemState::kDone; });
  if (!allDone) return "not every part arrived";
  const bool videos = std::any_of(finished.items.begin(), finished.items.end(),
                                  [](const ItemProgress& item) { return item.stream; });
  // A lone stream item is already the whole video, so the reason stays empty for it.
  if (videos && finished.items.size() > 1) {
    return "the " + std::to_string(finished.items.size()) + " rows are different videos (each stream is a whole video)";
  }
  return std::string();
}

Path JoinedVideoPath(const Text& gbkTitle, const Path& firstPart) {
  const Path folder = DirectoryOf(firstPart);
  const Path directory = folder.empty() ? Path("./") : folder;
  const std::string name = NameOf(firstPart);
  const std::size_t dot = name.rfind('.');
  // A dot at position 0 starts the name rather than an extension, so ".ts" gives no extension, and
  // neither does "part".
  const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  std::string title = GbkToUtf8(gbkTitle);
  // A title of nothing but blanks and dots would leave no name.
  if (title.find_first_not_of(" .") == std::string::npos) title = "合并后的视频";
  return FreeFileName(directory, SafeFileName(title + extension));
}
