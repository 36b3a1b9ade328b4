/*
 * Lists the visible top-level windows from the installed window list, highest first, with captions
 * and class names cut to size. It also finds a process's highest visible window among them.
 * Gathering uses the program state's windowRecords as scratch space, which is filled and emptied
 * within one call.
 */
#include "app/shell/owner_window.h"

#include "app/shell/window_list.h"

namespace {

// The bytes the system's buffers hold: 256 for a caption, 50 for a class
// name, each with its ending zero.
constexpr std::size_t kTitleBytes = 255;
constexpr std::size_t kClassNameBytes = 49;

}  // namespace

int GatherWindows(std::vector<WindowRecord>& records) {
  // The records are collected in the shared state, copied out, then cleared with their capacity
  // freed, so nothing stays held between calls.
  std::vector<WindowRecord>& collected = State().windowRecords;
  collected.clear();
  Windows().ForEachWindow([&collected](const ListedWindow& listed) {
    // Hidden windows are skipped without changing the order of the rest.
    if (!listed.visible) return;
    collected.push_back(WindowRecord{listed.window, listed.processId, listed.threadId,
                                     listed.title.substr(0, kTitleBytes),
                                     listed.className.substr(0, kClassNameBytes)});
  });
  records = collected;
  collected.clear();
  collected.shrink_to_fit();
  return static_cast<int>(records.size());
}

WindowHandle FindProcessWindow(std::int32_t processId) {
  std::vector<WindowRecord> records;
  GatherWindows(records);
  for (const WindowRecord& record : records) {
    // The first match is the highest, because GatherWindows keeps the list's order.
    if (record.processId == processId) return record.window;
  }
  return 0;
}
