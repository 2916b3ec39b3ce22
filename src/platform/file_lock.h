// An exclusive lock on a lock file, held across processes until released:
// LockFileEx(LOCKFILE_EXCLUSIVE_LOCK) on Windows, flock(LOCK_EX) on posix. The
// file is created (owner-only) when missing and never removed. A lock that
// cannot be taken (the file cannot be opened) is reported, and the caller
// decides whether to go on without it.
#pragma once

#include <memory>
#include <string_view>

#include "platform/fs.h"

namespace morvane::platform {

class FileLock {
 public:
  virtual ~FileLock() = default;  // releases the lock
};

// Blocks until this process holds the lock.
OsResult<std::unique_ptr<FileLock>> lock_file_exclusive(std::string_view path);

}  // namespace morvane::platform
