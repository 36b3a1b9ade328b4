#include "exports/queue_items.h"

#include <sys/stat.h>

#include <algorithm>

#include "queue/file_names.h"

std::vector<DownloadItem> DownloadItemsFor(const std::vector<AddressRow>& rows, const std::string& directory) {
  std::vector<DownloadItem> items;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AddressRow& row = rows[i];
    const std::string name = PartFileName(row.title, static_cast<int>(i) + 1, row.address);
    const Path target = FreeFileName(directory, name, [&](const Path& path) {
      return FileExists(path) || std::any_of(items.begin(), items.end(),
                                             [&](const DownloadItem& item) { return item.target == path; });
    });
    DownloadItem item{row.address, row.headers, target};
    item.extensionFromType = ExtensionOfAddress(row.address).empty();
    const Path natural = directory + name;
    struct stat status {};
    if (target != natural && ::lstat(natural.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      item.finished = natural;
    }
    items.push_back(std::move(item));
  }
  return items;
}
