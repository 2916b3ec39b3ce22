// posix backend of platform/fs_faults.h: the planned faults mapped onto the
// system-call table of sys_calls.h and errno values.
#include "platform/fs_faults.h"

#include <cerrno>

#include "platform/fs_fault_plans.h"
#include "platform/posix/os_error.h"
#include "platform/posix/sys_calls.h"

namespace morvane::platform {

namespace {

int errno_of(FsFault fault) {
  switch (fault) {
    case FsFault::disk_full: return ENOSPC;
    case FsFault::io_error: return EIO;
    case FsFault::access_denied: return EACCES;
  }
  return EIO;
}

// True when the call is to fail (errno set).
bool fails(FsCall call, const char* path) {
  auto fault = fs_fault_plans::planned(call, path ? std::optional<std::string_view>(path) : std::nullopt);
  if (fault) errno = errno_of(*fault);
  return fault.has_value();
}

const posix::FileSysCalls& real() { return posix::real_file_sys_calls(); }

constexpr posix::FileSysCalls kFaulty{
    [](const char* path, int flags, mode_t mode) { return fails(FsCall::create, path) ? -1 : real().open(path, flags, mode); },
    [](int fd, const void* data, std::size_t size) -> ssize_t {
      return fails(FsCall::write, nullptr) ? -1 : real().write(fd, data, size);
    },
    [](int fd) { return fails(FsCall::flush, nullptr) ? -1 : real().fsync(fd); },
    [](const char* from, const char* to) { return fails(FsCall::rename, to) ? -1 : real().rename(from, to); },
    [](const char* from, const char* to) { return fails(FsCall::link, to) ? -1 : real().link(from, to); },
    [](const char* path) { return fails(FsCall::remove, path) ? -1 : real().unlink(path); },
};

}  // namespace

OsError fs_fault_error(FsFault fault) { return posix::os_error(errno_of(fault)); }

void fs_fault_plans::install_faulty_table() { posix::file_sys_calls() = kFaulty; }
void fs_fault_plans::restore_real_table() { posix::file_sys_calls() = real(); }

}  // namespace morvane::platform
