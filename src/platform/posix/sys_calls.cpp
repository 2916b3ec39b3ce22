// posix backend: the table of the file layer's system calls, starting as
// the C library's own functions.
#include "platform/posix/sys_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace morvane::platform::posix {

namespace {

// open is variadic; the table holds a plain three-argument form.
int open_file(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

constexpr FileSysCalls kSystemFileCalls{open_file, ::write, ::fsync, ::rename, ::link, ::unlink};

}  // namespace

CallTable<FileSysCalls>& file_sys_calls() {
  static CallTable<FileSysCalls> table(kSystemFileCalls);
  return table;
}

}  // namespace morvane::platform::posix
