// The system calls of the posix file layer, called through one replaceable
// table so that a test can make one of them fail (a full disk on write, a
// failing fsync, a refused rename) without touching the real world. Every
// entry starts as the system's own function; only tests replace entries, and
// they put the original back (tests/support/sys_call_faults.h).
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace morvane::platform::posix {

struct FileSysCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*link)(const char* from, const char* to);
  int (*unlink)(const char* path);
};

// The table in use. Not locked: replace entries only while no other thread
// uses the file layer.
FileSysCalls& file_sys_calls();

// The table of the system's own functions.
const FileSysCalls& real_file_sys_calls();

}  // namespace morvane::platform::posix
