// The named-pipe server of platform/pipe_server.h on Win32: an overlapped
// instance of pipe_instance.h (the owner-only DACL, FILE_FLAG_FIRST_PIPE_INSTANCE
// when asked), ConnectNamedPipe kept pending between waits, ReadFile and
// WriteFile waited on until the client's deadline (overlapped_io.h),
// DisconnectNamedPipe, CloseHandle.
//
// The instance is overlapped, so every wait on a client ends by the client's
// deadline (a wait on the call's event, CancelIoEx on expiry), and its DACL
// grants the user of this process alone (the default one lets Everyone and
// Anonymous Logon open it for reading). The data of a reply is lost by
// DisconnectNamedPipe unless the client has read it: wait_for_close() lets
// it, where FlushFileBuffers, which waits for the same and has neither a
// time-out nor a cancel that reaches it, would let a client that never reads
// keep the server for good.
#include "platform/pipe_server.h"

#include <windows.h>

#include <optional>

#include "platform/win32/os_error.h"
#include "platform/win32/overlapped_io.h"
#include "platform/win32/pipe_instance.h"
#include "platform/win32/pipe_io.h"
#include "platform/win32/pipe_path.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform {

namespace {

using win32::os_error;
using win32::OverlappedCall;
using win32::PendingConnect;
using win32::UniqueHandle;
using Clock = std::chrono::steady_clock;

class Win32PipeInstance final : public NamedPipeInstance {
 public:
  Win32PipeInstance(UniqueHandle pipe, OverlappedCall io, std::unique_ptr<PendingConnect> connect,
                    std::chrono::milliseconds deadline)
      : pipe_(std::move(pipe)), io_(std::move(io)), connect_(std::move(connect)), client_deadline_(deadline) {}
  ~Win32PipeInstance() override { connect_->cancel(); }  // before the handle closes
  Win32PipeInstance(const Win32PipeInstance&) = delete;
  Win32PipeInstance& operator=(const Win32PipeInstance&) = delete;

  OsResult<void> connect() override {
    auto came = connect_within_limit({});
    if (!came) return std::unexpected(came.error());
    return {};
  }

  OsResult<bool> connect_within(std::chrono::milliseconds limit) override {
    return connect_within_limit(win32::WaitLimit{Clock::now() + limit, nullptr});
  }

  OsResult<std::string> read_some(std::size_t max) override {
    if (auto refused = refusal()) return std::unexpected(*refused);
    return noted(win32::read_pipe_some(io_, pipe_.get(), max, win32::WaitLimit{deadline_, nullptr}));
  }

  OsResult<void> write_all(std::string_view bytes) override {
    if (auto refused = refusal()) return std::unexpected(*refused);
    return noted(win32::write_pipe_all(io_, pipe_.get(), bytes, win32::WaitLimit{deadline_, nullptr}));
  }

  OsResult<void> disconnect() override {
    connected_ = false;
    if (!DisconnectNamedPipe(pipe_.get())) return std::unexpected(win32::last_os_error());
    return {};
  }

 private:
  OsResult<bool> connect_within_limit(const win32::WaitLimit& limit) {
    if (connected_) return true;
    auto came = connect_->wait(pipe_.get(), limit);
    if (!came || !*came) return came;
    connected_ = true;
    expired_ = false;
    deadline_.reset();
    if (client_deadline_.count() > 0) deadline_ = Clock::now() + client_deadline_;
    return true;
  }

  // Why a call for the client fails before it starts: no client, or its
  // deadline has passed (for every later call too).
  std::optional<OsError> refusal() const {
    if (!connected_) return os_error(ERROR_PIPE_NOT_CONNECTED);
    if (expired_ || (deadline_ && Clock::now() >= *deadline_)) return os_error(kOsErrorTimeout);
    return std::nullopt;
  }
  // The wait may end a little before the steady clock reaches the deadline;
  // the deadline has passed for every later call all the same.
  template <class T>
  OsResult<T> noted(OsResult<T> result) {
    if (!result && result.error().code == kOsErrorTimeout) expired_ = true;
    return result;
  }

  UniqueHandle pipe_;
  OverlappedCall io_;
  std::unique_ptr<PendingConnect> connect_;
  std::chrono::milliseconds client_deadline_;
  std::optional<Clock::time_point> deadline_;
  bool connected_ = false;
  bool expired_ = false;  // a wait ran into the deadline
};

}  // namespace

OsResult<std::unique_ptr<NamedPipeInstance>> pipe_create_instance(std::string_view name,
                                                                  const NamedPipeParams& params) {
  auto pipe = win32::create_pipe_instance(win32::pipe_path(name), params);
  if (!pipe) return std::unexpected(pipe.error());
  auto io = OverlappedCall::make();
  if (!io) return std::unexpected(io.error());
  auto connect = PendingConnect::make();
  if (!connect) return std::unexpected(connect.error());
  return std::unique_ptr<NamedPipeInstance>(
      new Win32PipeInstance(std::move(*pipe), std::move(*io), std::move(*connect), params.client_deadline));
}

}  // namespace morvane::platform
