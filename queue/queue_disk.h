// The file operations the download queue is made of, behind an interface so
// that tests can make a write fail (disk full) while the rest is real. Every
// count or handle is a negative errno value on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system.h"

class QueueDisk {
 public:
  virtual ~QueueDisk() = default;

  // Opens `path` for writing, creating it when missing, emptied first when
  // `truncate` is set: a handle, or -errno.
  virtual int Open(const Path& path, bool truncate) = 0;

  // Writes `size` bytes at byte `offset`: the number written (all of them),
  // or -errno (-ENOSPC when the disk is full).
  virtual std::int64_t WriteAt(int file, const void* data, std::size_t size, std::int64_t offset) = 0;

  // Cuts or extends the open file to `size` bytes: 0, or -errno.
  virtual int Resize(int file, std::int64_t size) = 0;

  virtual void Close(int file) = 0;

  // The size of the file at `path`, or -errno (-ENOENT when there is none).
  virtual std::int64_t Size(const Path& path) = 0;

  // Gives `from` the name `to` unless a file of that name exists: 0, -EEXIST
  // when one does (both files are then untouched), or another -errno.
  virtual int RenameNoReplace(const Path& from, const Path& to) = 0;

  // Replaces the file at `path` with `content` (written under a hidden name
  // beside it first, WriteFileBeside): 0, or -errno.
  virtual int WriteSmall(const Path& path, const std::string& content) = 0;

  // The whole content of a small file; empty when it cannot be read.
  virtual std::string ReadSmall(const Path& path) = 0;

  // Removes the file; missing is not an error.
  virtual void Remove(const Path& path) = 0;

  virtual bool Exists(const Path& path) = 0;
};

// The real file system. Safe to share between threads.
QueueDisk& SystemQueueDisk();
