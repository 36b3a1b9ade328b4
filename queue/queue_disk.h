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

  // Opens the part file at `path` for writing, never through a symbolic
  // link, and locks it for this queue: with `create`, a new file only
  // (-EEXIST when the name is taken); without, an existing regular file of
  // this user with no other name (-ELOOP for a link, -EMLINK for a file with
  // other names, -EPERM for another user's, -EWOULDBLOCK while another queue
  // holds it). A handle, or -errno.
  virtual int OpenPart(const Path& path, bool create) = 0;

  // Writes `size` bytes at byte `offset`: the number written (all of them),
  // or -errno (-ENOSPC when the disk is full).
  virtual std::int64_t WriteAt(int file, const void* data, std::size_t size, std::int64_t offset) = 0;

  // Cuts or extends the open file to `size` bytes: 0, or -errno.
  virtual int Resize(int file, std::int64_t size) = 0;

  virtual void Close(int file) = 0;

  // The size of the file at `path` (a link's own, not followed), or -errno
  // (-ENOENT when there is none).
  virtual std::int64_t Size(const Path& path) = 0;

  // Gives `from` the name `to` unless something (a file, a link, even a
  // broken one) has that name: 0, -EEXIST when it has (both are then
  // untouched), or another -errno.
  virtual int RenameNoReplace(const Path& from, const Path& to) = 0;

  // Replaces the file at `path` with `content` (written under a hidden name
  // beside it first, WriteFileBeside): 0, or -errno.
  virtual int WriteSmall(const Path& path, const std::string& content) = 0;

  // Writes `content` over the start of the existing file at `path`, blanks
  // filling the rest of it, within the room it already has (no link
  // followed): 0, -EFBIG when the file is shorter than `content`, or -errno.
  virtual int OverwriteSmall(const Path& path, const std::string& content) = 0;

  // The whole content of a small file (no link followed); empty when it
  // cannot be read.
  virtual std::string ReadSmall(const Path& path) = 0;

  // Reads the whole file at `path` (no link followed) into `content` when it
  // holds at most `limit` bytes: 0, -ENOENT when there is none, -EFBIG when
  // it holds more, or another -errno (-ELOOP for a link).
  virtual int ReadWhole(const Path& path, std::size_t limit, std::string& content) = 0;

  // Removes the file; missing is not an error.
  virtual void Remove(const Path& path) = 0;

  // True when something has the name `path`: a file, a folder or a link,
  // even a broken one.
  virtual bool Exists(const Path& path) = 0;

  // Keeps `note` with the complete file at `path` (an extended attribute);
  // false where the file system keeps none.
  virtual bool WriteNote(const Path& path, const std::string& note) = 0;
  // The note kept with the file; empty when none.
  virtual std::string ReadNote(const Path& path) = 0;
};

// The real file system. Safe to share between threads.
QueueDisk& SystemQueueDisk();
