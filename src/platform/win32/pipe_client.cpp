// The named-pipe client of platform/pipe.h on Win32: CreateFileW on
// \\.\pipe\NAME, waiting briefly while every instance is busy (pipe_open.h),
// then ReadFile and WriteFile in byte mode; who serves it, by pipe_peer.h.
#include "platform/pipe.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

#include "platform/win32/os_error.h"
#include "platform/win32/pipe_path.h"
#include "platform/win32/pipe_open.h"
#include "platform/win32/pipe_peer.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform {

namespace {

// Client end of a named pipe with blocking reads and writes. pipe_connect opens the handle and
// moves it into a Win32PipeConnection, which owns it from then on; transfers and both questions
// about the server use that one handle. Only the open has a time limit: a read or write lasts as
// long as the server makes it.
class Win32PipeConnection final : public PipeConnection {
 public:
  explicit Win32PipeConnection(win32::UniqueHandle h) : h_(std::move(h)) {}

  OsResult<void> write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD n = 0;
      // WriteFile counts in a DWORD, so requests stop at 1 GiB: 2.5 GiB goes out as 1, 1 and 0.5
      // if no write is partial.
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      if (!WriteFile(h_.get(), bytes.data(), chunk, &n, nullptr)) return std::unexpected(win32::last_os_error());
      bytes.remove_prefix(n);
    }
    return {};
  }

  OsResult<std::string> read_some(std::size_t max) override {
    // Allocated at the full max however little arrives, then cut to the count received.
    std::string buf(max, '\0');
    DWORD n = 0;
    if (!ReadFile(h_.get(), buf.data(), static_cast<DWORD>(std::min<std::size_t>(max, 1u << 30)), &n, nullptr)) {
      const DWORD err = GetLastError();
      if (err == ERROR_BROKEN_PIPE || err == ERROR_PIPE_NOT_CONNECTED) return std::string();  // the server closed
      return std::unexpected(win32::os_error(err));
    }
    buf.resize(n);
    return buf;
  }

  bool served_by_our_user() override { return win32::pipe_served_by_our_user(h_.get()); }
  OsResult<std::string> server_program_path() override { return win32::pipe_server_program_path(h_.get()); }

 private:
  win32::UniqueHandle h_;
};

}  // namespace

OsResult<std::unique_ptr<PipeConnection>> pipe_connect(std::string_view name) {
  // Flags of 0 give a synchronous handle, which the null OVERLAPPED in read_some and write_all
  // relies on.
  auto h = win32::open_pipe_client(win32::pipe_path(name), 0, std::chrono::steady_clock::now() + win32::kPipeBusyWait);
  if (!h) return std::unexpected(h.error());
  return std::unique_ptr<PipeConnection>(new Win32PipeConnection(std::move(*h)));
}

}  // namespace morvane::platform
