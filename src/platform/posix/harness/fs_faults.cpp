// posix backend of platform/fs_faults.h: the planned faults mapped onto the
// system-call table of sys_calls.h and errno values, and onto SQLite's unix
// VFS ("open").
#include "platform/fs_faults.h"

#include <sqlite3.h>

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
    case FsFault::busy: return EBUSY;
  }
  return EIO;
}

// True when the call is to fail (errno set).
bool fails(FsCall call, const char* path) {
  auto fault = fs_fault_plans::planned(call, path ? std::optional<std::string_view>(path) : std::nullopt);
  if (fault) errno = errno_of(*fault);
  return fault.has_value();
}

const posix::FileSysCalls& real() { return posix::file_sys_calls().real(); }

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

// SQLite's "open" (its declaration takes the mode as an int).
int sqlite_open(const char* path, int flags, int mode) {
  return fails(FsCall::create, path) ? -1 : real().open(path, flags, static_cast<mode_t>(mode));
}

sqlite3_vfs* sqlite_vfs() { return sqlite3_vfs_find(nullptr); }

}  // namespace

OsError fs_fault_error(FsFault fault) {
  OsError e = posix::os_error(errno_of(fault));
  e.busy = fault == FsFault::busy;
  return e;
}

void fs_fault_plans::install_faulty_sqlite_calls() {
  sqlite_vfs()->xSetSystemCall(sqlite_vfs(), "open", reinterpret_cast<sqlite3_syscall_ptr>(sqlite_open));
}

// A null pointer puts SQLite's own function back.
void fs_fault_plans::restore_real_sqlite_calls() { sqlite_vfs()->xSetSystemCall(sqlite_vfs(), "open", nullptr); }

void fs_fault_plans::install_faulty_table() { posix::file_sys_calls().replace(kFaulty); }
void fs_fault_plans::restore_real_table() { posix::file_sys_calls().restore(); }

}  // namespace morvane::platform
