// The named-pipe server of platform/pipe_server.h on Win32: an overlapped
// instance of pipe_instance.h (the owner-only DACL, FILE_FLAG_FIRST_PIPE_INSTANCE
// when asked), ConnectNamedPipe kept pending between waits, ReadFile and
// WriteFile waited on until the client's deadline (overlapped_io.h),
// DisconnectNamedPipe, CloseHandle.
#include "platform/pipe_server.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/win32/os_error.h"
#include "platform/win32/overlapped_io.h"
#include "platform/win32/pipe_instance.h"
#include "platform/win32/pipe_name.h"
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

  OsResult<void> wait_for_close() override {
    // The client's close ends our read with ERROR_BROKEN_PIPE, an empty read.
    for (;;) {
      auto more = read_some(4096);
      if (!more) return std::unexpected(more.error());
      if (more->empty()) return {};
    }
  }

  OsResult<void> disconnect() override {
    connected_ = false;
    if (!DisconnectNamedPipe(pipe_.get())) return std::unexpected(win32::last_os_error("DisconnectNamedPipe"));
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

  // One call for the client, waited for until its deadline; past the
  // deadline every later call fails at once.
  OsResult<DWORD> io(const char* call, const win32::OverlappedStart& start) {
    if (!connected_) return std::unexpected(os_error(call, ERROR_PIPE_NOT_CONNECTED));
    if (expired_ || (deadline_ && Clock::now() >= *deadline_))
      return std::unexpected(os_error(call, kOsErrorTimeout));
    auto n = io_.run(pipe_.get(), call, start, win32::WaitLimit{deadline_, nullptr});
    // The wait may end a little before the steady clock reaches the
    // deadline; the deadline has passed for every later call all the same.
    if (!n && n.error().code == kOsErrorTimeout) expired_ = true;
    return n;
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
  win32::PipeInstanceShape shape;
  shape.max_instances = params.max_instances;
  shape.out_buffer = params.out_buffer;
  shape.in_buffer = params.in_buffer;
  shape.default_timeout_ms = params.default_timeout_ms;
  shape.first = params.first_instance;
  auto pipe = win32::create_pipe_instance(win32::pipe_path(name), shape);
  if (!pipe) return std::unexpected(pipe.error());
  auto io = OverlappedCall::make();
  if (!io) return std::unexpected(io.error());
  auto connect = PendingConnect::make();
  if (!connect) return std::unexpected(connect.error());
  return std::unique_ptr<NamedPipeInstance>(
      new Win32PipeInstance(std::move(*pipe), std::move(*io), std::move(*connect), params.client_deadline));
}

}  // namespace morvane::platform
