// The named-pipe server of platform/pipe_server.h on Win32: CreateNamedPipeW
// (byte mode, FILE_FLAG_OVERLAPPED, FILE_FLAG_FIRST_PIPE_INSTANCE,
// PIPE_REJECT_REMOTE_CLIENTS), ConnectNamedPipe, ReadFile and WriteFile as
// overlapped I/O waited on until the client's deadline (CancelIoEx on
// expiry), FlushFileBuffers, DisconnectNamedPipe, CloseHandle.
#include "platform/pipe_server.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/win32/os_error.h"
#include "platform/win32/pipe_name.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform {

namespace {

using win32::os_error;
using win32::UniqueHandle;
using Clock = std::chrono::steady_clock;

class Win32PipeInstance final : public NamedPipeInstance {
 public:
  Win32PipeInstance(UniqueHandle pipe, UniqueHandle event, std::chrono::milliseconds deadline)
      : pipe_(std::move(pipe)), event_(std::move(event)), client_deadline_(deadline) {}

  OsResult<void> connect() override {
    if (connected_) return {};
    OVERLAPPED ov = overlapped();
    if (!ConnectNamedPipe(pipe_.get(), &ov)) {
      const DWORD err = GetLastError();
      if (err == ERROR_IO_PENDING) {
        DWORD unused = 0;
        if (!GetOverlappedResult(pipe_.get(), &ov, &unused, TRUE))
          return std::unexpected(win32::last_os_error("ConnectNamedPipe"));
      } else if (err != ERROR_PIPE_CONNECTED && err != ERROR_NO_DATA) {
        // (ERROR_NO_DATA: the client connected and closed its end before
        // this call; what it wrote is still read, then the end of the stream.)
        return std::unexpected(os_error("ConnectNamedPipe", err));
      }
    }
    connected_ = true;
    expired_ = false;
    if (client_deadline_.count() > 0) deadline_ = Clock::now() + client_deadline_;
    return {};
  }

  OsResult<std::string> read_some(std::size_t max) override {
    std::string buf(max, '\0');
    auto n = io("ReadFile", [&](OVERLAPPED* ov) {
      return ReadFile(pipe_.get(), buf.data(), static_cast<DWORD>(std::min<std::size_t>(max, 1u << 30)), nullptr, ov);
    });
    if (!n) {
      if (n.error().code == ERROR_BROKEN_PIPE) return std::string();  // the client closed its end
      return std::unexpected(n.error());
    }
    buf.resize(*n);
    return buf;
  }

  OsResult<void> write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      auto n = io("WriteFile", [&](OVERLAPPED* ov) { return WriteFile(pipe_.get(), bytes.data(), chunk, nullptr, ov); });
      if (!n) return std::unexpected(n.error());
      bytes.remove_prefix(*n);
    }
    return {};
  }

  OsResult<void> flush() override {
    if (!FlushFileBuffers(pipe_.get())) return std::unexpected(win32::last_os_error("FlushFileBuffers"));
    return {};
  }

  OsResult<void> disconnect() override {
    connected_ = false;
    if (!DisconnectNamedPipe(pipe_.get())) return std::unexpected(win32::last_os_error("DisconnectNamedPipe"));
    return {};
  }

 private:
  OVERLAPPED overlapped() {
    OVERLAPPED ov{};
    ResetEvent(event_.get());
    ov.hEvent = event_.get();
    return ov;
  }

  // The milliseconds left until the deadline (INFINITE without one).
  DWORD wait_limit() const {
    if (!deadline_) return INFINITE;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
  }

  // Starts one overlapped call and waits for it until the deadline; on
  // expiry the call is cancelled and reaped, and the answer is ERROR_TIMEOUT.
  template <class Start>
  OsResult<DWORD> io(const char* call, Start start) {
    if (!connected_) return std::unexpected(os_error(call, ERROR_PIPE_NOT_CONNECTED));
    if (expired_ || (deadline_ && Clock::now() >= *deadline_))
      return std::unexpected(os_error(call, kOsErrorTimeout));
    OVERLAPPED ov = overlapped();
    DWORD n = 0;
    if (!start(&ov)) {
      const DWORD err = GetLastError();
      if (err != ERROR_IO_PENDING) return std::unexpected(os_error(call, err));
      if (WaitForSingleObject(event_.get(), wait_limit()) != WAIT_OBJECT_0) {
        // The wait may end a little before the steady clock reaches the
        // deadline; the deadline has passed for every later call all the same.
        expired_ = true;
        CancelIoEx(pipe_.get(), &ov);
        // The cancelled call must end before `ov` and the buffer go away;
        // it may have completed meanwhile, and then its bytes count.
        if (GetOverlappedResult(pipe_.get(), &ov, &n, TRUE)) return n;
        return std::unexpected(os_error(call, kOsErrorTimeout));
      }
    }
    if (!GetOverlappedResult(pipe_.get(), &ov, &n, FALSE)) return std::unexpected(win32::last_os_error(call));
    return n;
  }

  UniqueHandle pipe_;
  UniqueHandle event_;  // manual-reset, the overlapped calls' completion
  std::chrono::milliseconds client_deadline_;
  std::optional<Clock::time_point> deadline_;
  bool connected_ = false;
  bool expired_ = false;  // a wait ran into the deadline
};

}  // namespace

OsResult<std::unique_ptr<NamedPipeInstance>> pipe_create_instance(std::string_view name,
                                                                  const NamedPipeParams& params) {
  // FILE_FLAG_FIRST_PIPE_INSTANCE: a name that another process already
  // serves is refused, so nobody can sit in front of our server.
  UniqueHandle pipe(CreateNamedPipeW(win32::pipe_path(name).c_str(),
                                     PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                     params.max_instances, params.out_buffer, params.in_buffer,
                                     params.default_timeout_ms, nullptr));
  if (!pipe) return std::unexpected(win32::last_os_error("CreateNamedPipeW"));
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) return std::unexpected(win32::last_os_error("CreateEventW"));
  return std::unique_ptr<NamedPipeInstance>(
      new Win32PipeInstance(std::move(pipe), std::move(event), params.client_deadline));
}

}  // namespace morvane::platform
