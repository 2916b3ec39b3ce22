// Win32 backend of platform/fs_faults.h: the planned faults mapped
// onto the call table of sys_calls.h (CreateFileW, WriteFile,
// FlushFileBuffers, MoveFileExW with and without REPLACE_EXISTING,
// DeleteFileW, CopyFileW), onto SQLite's win32 VFS ("CreateFileW", "Sleep")
// and Win32 error codes.
#include "platform/fs_faults.h"

#include <windows.h>
#include <sqlite3.h>

#include <optional>

#include "platform/fs_fault_plans.h"
#include "platform/win32/os_error.h"
#include "platform/win32/sys_calls.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

namespace {

DWORD code_of(FsFault fault) {
  switch (fault) {
    case FsFault::disk_full: return ERROR_DISK_FULL;
    case FsFault::io_error: return ERROR_WRITE_FAULT;
    case FsFault::access_denied: return ERROR_ACCESS_DENIED;
    case FsFault::busy: return ERROR_SHARING_VIOLATION;
  }
  return ERROR_WRITE_FAULT;
}

// True when the call is to fail (last error set).
bool fails(FsCall call, LPCWSTR path) {
  const std::string narrow_path = path ? win32::narrow(path) : std::string();
  auto fault = fs_fault_plans::planned(call, path ? std::optional<std::string_view>(narrow_path) : std::nullopt);
  if (fault) SetLastError(code_of(*fault));
  return fault.has_value();
}

const win32::FileSysCalls& real() { return win32::file_sys_calls().real(); }

const win32::FileSysCalls kFaulty{
    [](LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition, DWORD flags,
       HANDLE templ) -> HANDLE {
      return fails(FsCall::create, path) ? INVALID_HANDLE_VALUE
                                         : real().CreateFileW(path, access, share, sa, disposition, flags, templ);
    },
    [](HANDLE h, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED ov) -> BOOL {
      return fails(FsCall::write, nullptr) ? FALSE : real().WriteFile(h, data, size, written, ov);
    },
    [](HANDLE h) -> BOOL { return fails(FsCall::flush, nullptr) ? FALSE : real().FlushFileBuffers(h); },
    [](LPCWSTR from, LPCWSTR to, DWORD flags) -> BOOL {
      // MoveFileExW without MOVEFILE_REPLACE_EXISTING is the no-replace rename.
      const FsCall call = (flags & MOVEFILE_REPLACE_EXISTING) ? FsCall::rename : FsCall::link;
      return fails(call, to) ? FALSE : real().MoveFileExW(from, to, flags);
    },
    [](LPCWSTR path) -> BOOL { return fails(FsCall::remove, path) ? FALSE : real().DeleteFileW(path); },
    // Copying opens the source, then creates the target.
    [](LPCWSTR from, LPCWSTR to, BOOL fail_if_exists) -> BOOL {
      return fails(FsCall::create, from) || fails(FsCall::create, to) ? FALSE
                                                                      : real().CopyFileW(from, to, fail_if_exists);
    },
};

sqlite3_vfs* sqlite_vfs() { return sqlite3_vfs_find(nullptr); }

// SQLite waits between its own tries of a held file (winRetryIoerr) with "Sleep".
VOID WINAPI sqlite_sleep(DWORD ms) { fs_fault_plans::pause(std::chrono::milliseconds(ms)); }

}  // namespace

OsError fs_fault_error(FsFault fault) {
  OsError e = win32::os_error(code_of(fault));
  e.busy = fault == FsFault::busy || fault == FsFault::access_denied;
  return e;
}

void fs_fault_plans::install_faulty_sqlite_calls() {
  sqlite_vfs()->xSetSystemCall(sqlite_vfs(), "CreateFileW", reinterpret_cast<sqlite3_syscall_ptr>(kFaulty.CreateFileW));
  sqlite_vfs()->xSetSystemCall(sqlite_vfs(), "Sleep", reinterpret_cast<sqlite3_syscall_ptr>(sqlite_sleep));
}

// A null pointer puts SQLite's own function back.
void fs_fault_plans::restore_real_sqlite_calls() {
  sqlite_vfs()->xSetSystemCall(sqlite_vfs(), "CreateFileW", nullptr);
  sqlite_vfs()->xSetSystemCall(sqlite_vfs(), "Sleep", nullptr);
}

void fs_fault_plans::install_faulty_table() { win32::file_sys_calls().replace(kFaulty); }
void fs_fault_plans::restore_real_table() { win32::file_sys_calls().restore(); }

}  // namespace morvane::platform
