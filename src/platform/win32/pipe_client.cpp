// The named-pipe client of platform/pipe.h on Win32: CreateFileW on
// \\.\pipe\NAME, WaitNamedPipeW while every instance is busy, then ReadFile
// and WriteFile in byte mode.
#include "platform/pipe.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/os_error.h"
#include "platform/win32/pipe_name.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform {

namespace {

// How long a client waits for a busy server's next instance: the server
// makes it as soon as its current client is served.
constexpr DWORD kBusyWaitMs = 2000;

class Win32PipeConnection final : public PipeConnection {
 public:
  explicit Win32PipeConnection(win32::UniqueHandle h) : h_(std::move(h)) {}

  OsResult<void> write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD n = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      if (!WriteFile(h_.get(), bytes.data(), chunk, &n, nullptr)) return std::unexpected(win32::last_os_error("WriteFile"));
      bytes.remove_prefix(n);
    }
    return {};
  }

  OsResult<std::string> read_some(std::size_t max) override {
    std::string buf(max, '\0');
    DWORD n = 0;
    if (!ReadFile(h_.get(), buf.data(), static_cast<DWORD>(std::min<std::size_t>(max, 1u << 30)), &n, nullptr)) {
      const DWORD err = GetLastError();
      if (err == ERROR_BROKEN_PIPE || err == ERROR_PIPE_NOT_CONNECTED) return std::string();  // the server closed
      return std::unexpected(win32::os_error("ReadFile", err));
    }
    buf.resize(n);
    return buf;
  }

 private:
  win32::UniqueHandle h_;
};

}  // namespace

OsResult<std::unique_ptr<PipeConnection>> pipe_connect(std::string_view name) {
  const std::wstring path = win32::pipe_path(name);
  const ULONGLONG give_up = GetTickCount64() + kBusyWaitMs;
  for (;;) {
    win32::UniqueHandle h(
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (h) return std::unique_ptr<PipeConnection>(new Win32PipeConnection(std::move(h)));
    const DWORD err = GetLastError();
    // No instance at all fails at once (nobody serves the name); a busy one
    // is waited for, briefly.
    const ULONGLONG now = GetTickCount64();
    if (err != ERROR_PIPE_BUSY || now >= give_up) return std::unexpected(win32::os_error("CreateFileW", err));
    if (!WaitNamedPipeW(path.c_str(), static_cast<DWORD>(give_up - now))) {
      const DWORD wait_err = GetLastError();
      if (wait_err != ERROR_SEM_TIMEOUT && wait_err != ERROR_FILE_NOT_FOUND)
        return std::unexpected(win32::os_error("WaitNamedPipeW", wait_err));
    }
  }
}

}  // namespace morvane::platform
