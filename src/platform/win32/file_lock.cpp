// The lock file of platform/file_lock.h on Win32: CreateFileW (OPEN_ALWAYS)
// and LockFileEx(LOCKFILE_EXCLUSIVE_LOCK) over the whole file; closing the
// handle releases the lock.
#include "platform/file_lock.h"

#include <windows.h>

#include "platform/win32/os_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

namespace {

class LockHold final : public FileLock {
 public:
  explicit LockHold(win32::UniqueHandle h) : h_(std::move(h)) {}

 private:
  win32::UniqueHandle h_;
};

}  // namespace

OsResult<std::unique_ptr<FileLock>> lock_file_exclusive(std::string_view path) {
  win32::UniqueHandle h(CreateFileW(win32::wide_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return std::unexpected(win32::last_os_error());
  OVERLAPPED whole{};
  if (!LockFileEx(h.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
    return std::unexpected(win32::last_os_error());
  return std::make_unique<LockHold>(std::move(h));
}

}  // namespace morvane::platform
