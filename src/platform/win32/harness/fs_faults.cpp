// Win32 backend of platform/fs_faults.h: the neutral calls and faults mapped
// onto the call table of sys_calls.h (CreateFileW, WriteFile,
// FlushFileBuffers, MoveFileExW with and without REPLACE_EXISTING,
// DeleteFileW) and Win32 error codes.
#include "platform/fs_faults.h"

#include <windows.h>

#include <optional>

#include "platform/win32/os_error.h"
#include "platform/win32/sys_calls.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

namespace {

constexpr int kCalls = 6;

struct Plan {
  std::optional<FsFault> fault;
  std::function<bool(std::string_view)> applies;
  std::function<void()> before;
};

Plan g_plans[kCalls];

DWORD code_of(FsFault fault) {
  switch (fault) {
    case FsFault::disk_full: return ERROR_DISK_FULL;
    case FsFault::io_error: return ERROR_WRITE_FAULT;
    case FsFault::access_denied: return ERROR_ACCESS_DENIED;
  }
  return ERROR_WRITE_FAULT;
}

// True when the call is to fail (last error set); runs the test's action otherwise.
bool fails(FsCall call, LPCWSTR path) {
  Plan& plan = g_plans[static_cast<int>(call)];
  if (plan.fault && (!plan.applies || !path || plan.applies(win32::narrow(path)))) {
    SetLastError(code_of(*plan.fault));
    return true;
  }
  if (plan.before) plan.before();
  return false;
}

const win32::FileSysCalls& real() { return win32::real_file_sys_calls(); }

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
};

}  // namespace

OsError fs_fault_error(FsFault fault) { return win32::os_error("", code_of(fault)); }

FsFaults::FsFaults() {
  for (Plan& p : g_plans) p = Plan{};
  win32::file_sys_calls() = kFaulty;
}

FsFaults::~FsFaults() {
  win32::file_sys_calls() = real();
  for (Plan& p : g_plans) p = Plan{};
}

void FsFaults::inject(FsCall call, FsFault fault, std::function<bool(std::string_view)> applies) {
  Plan& plan = g_plans[static_cast<int>(call)];
  plan.fault = fault;
  plan.applies = std::move(applies);
}

void FsFaults::before(FsCall call, std::function<void()> action) {
  g_plans[static_cast<int>(call)].before = std::move(action);
}

}  // namespace morvane::platform
