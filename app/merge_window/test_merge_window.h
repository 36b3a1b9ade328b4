// Test helper for the merge window's tests: the joined file's name and what a
// message box showed.
#pragma once

#include <QString>
#include <string>

// "合并后的视频." as the file system spells it.
inline const std::string kMergedName =
    "\xE5\x90\x88\xE5\xB9\xB6\xE5\x90\x8E\xE7\x9A\x84\xE8\xA7\x86\xE9\xA2\x91.";

// A message box as the window showed it.
struct Shown {
  QString message;
  QString caption;
  int style;
};
