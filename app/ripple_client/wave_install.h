// Installing the ripple library into the per-user library directory.
#pragma once

#include <cstdint>
#include <span>

#include "platform/system.h"

// Where the program keeps and loads the ripple library: SystemDirectory()
// (by default ~/.local/share/polvane/lib/) followed by "libwave.so".
Path WaveLibraryPath();

enum class WaveInstall {
  kKept,      // a file that loads as the ripple library was there and is untouched
  kWritten,   // none was there; `bytes` now are
  kReplaced,  // a file that does not load as the library was replaced by `bytes`
  kFailed,    // nothing could be written; whatever was there is untouched
};

// Makes sure `path` holds a loadable ripple library. A file there that loads
// as the library (all four entry points found) is never replaced. Otherwise
// `bytes` go into a new file beside it, flushed to the disk, which then takes
// the name in one step: linked when the name is free (another start that was
// quicker keeps its file), renamed over a file that does not load, which a
// running program that mapped it keeps. So the name never stands for a
// partly written file. A replacement is reported on standard error.
WaveInstall InstallWaveLibrary(const Path& path, std::span<const std::uint8_t> bytes);

// True when the file at `path` loads as the ripple library.
bool LoadsAsWaveLibrary(const Path& path);
