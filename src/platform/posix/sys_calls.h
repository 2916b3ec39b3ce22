// The system calls of the posix file layer, through one replaceable table
// (platform/call_table.h) so that a test can make one of them fail (a full
// disk on write, a failing fsync, a refused rename).
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "platform/call_table.h"

namespace morvane::platform::posix {

struct FileSysCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*link)(const char* from, const char* to);
  int (*unlink)(const char* path);
};

CallTable<FileSysCalls>& file_sys_calls();

}  // namespace morvane::platform::posix
