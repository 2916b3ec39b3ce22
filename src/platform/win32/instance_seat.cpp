// win32 backend of platform/instance_seat.h: a named mutex Local\IDENTIFIER
// (CreateMutexW; ERROR_ALREADY_EXISTS means another process is the primary)
// and a named pipe of this session (instance_pipe.h) that carries the line.
// The primary's pipe is owner-only and made with
// FILE_FLAG_FIRST_PIPE_INSTANCE, and a later launch hands over only to a
// server of its own user, so no other account's program comes between the
// two. Every wait is overlapped, under the primary's stop event or the
// later launch's deadline. The setup program (installer/morvane.nsi) waits
// for the mutex to go before it replaces the program.
#include "platform/instance_seat.h"

#include <windows.h>

#include "platform/win32/instance_pipe.h"
#include "platform/win32/os_error.h"
#include "platform/win32/overlapped_io.h"
#include "platform/win32/pipe_instance.h"
#include "platform/win32/pipe_io.h"
#include "platform/win32/pipe_path.h"
#include "platform/win32/pipe_open.h"
#include "platform/win32/pipe_peer.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

namespace win32 {

std::string instance_pipe_name(std::string_view identifier) {
  DWORD session = 0;
  // (It fails only for a process that does not exist.)
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return std::string(identifier) + ".instance." + std::to_string(session);
}

}  // namespace win32

namespace instance_seat {

namespace {

using win32::OverlappedCall;
using win32::UniqueHandle;
using win32::WaitLimit;
using Clock = std::chrono::steady_clock;

// The pause before the primary makes its pipe again after a failure.
constexpr DWORD kRetryMs = 250;

// One end of the pipe; the primary's end is disconnected as it goes.
class PipeHandOver final : public HandOver {
 public:
  PipeHandOver(UniqueHandle pipe, OverlappedCall io, WaitLimit limit, bool primary_end)
      : pipe_(std::move(pipe)), io_(std::move(io)), limit_(limit), primary_end_(primary_end) {}
  ~PipeHandOver() override {
    if (primary_end_) DisconnectNamedPipe(pipe_.get());
  }
  PipeHandOver(const PipeHandOver&) = delete;
  PipeHandOver& operator=(const PipeHandOver&) = delete;

  OsResult<std::string> read_some(std::size_t max) override {
    return win32::read_pipe_some(io_, pipe_.get(), max, limit_);
  }
  OsResult<void> write_all(std::string_view bytes) override {
    return win32::write_pipe_all(io_, pipe_.get(), bytes, limit_);
  }

 private:
  UniqueHandle pipe_;
  OverlappedCall io_;
  WaitLimit limit_;
  bool primary_end_;
};

class PipeSeat final : public Seat {
 public:
  PipeSeat(UniqueHandle mutex, UniqueHandle stop, std::wstring pipe, std::unique_ptr<win32::PendingConnect> connect)
      : mutex_(std::move(mutex)), stop_(std::move(stop)), pipe_(std::move(pipe)), connect_(std::move(connect)) {}

  std::unique_ptr<HandOver> next_launch(std::chrono::milliseconds serve) override {
    if (!connect_) return nullptr;  // no event to wait on: later launches find no pipe
    while (!stopped()) {
      // One instance at a time, each the first of its name: between two of
      // them the name is free, and one that somebody else took meanwhile is
      // refused rather than joined.
      NamedPipeParams params;
      params.max_instances = 1;
      auto instance = win32::create_pipe_instance(pipe_, params);
      auto io = OverlappedCall::make();
      if (!instance || !io) {
        WaitForSingleObject(stop_.get(), kRetryMs);
        continue;
      }
      auto came = connect_->wait(instance->get(), WaitLimit{std::nullopt, stop_.get()});
      connect_->cancel();  // a connect the stop left pending, before the instance closes
      if (came && *came)
        return std::make_unique<PipeHandOver>(std::move(*instance), std::move(*io),
                                             WaitLimit{Clock::now() + serve, stop_.get()}, true);
    }
    return nullptr;
  }

  void stop() override { SetEvent(stop_.get()); }

 private:
  bool stopped() const { return WaitForSingleObject(stop_.get(), 0) == WAIT_OBJECT_0; }

  UniqueHandle mutex_;
  UniqueHandle stop_;  // manual-reset, set when the guard goes
  std::wstring pipe_;
  std::unique_ptr<win32::PendingConnect> connect_;  // null when its event could not be made
};

std::wstring instance_pipe_path(std::string_view identifier) {
  return win32::pipe_path(win32::instance_pipe_name(identifier));
}

}  // namespace

std::expected<std::unique_ptr<Seat>, std::string> take_seat(std::string_view identifier) {
  // Local\: the mutex is per session, as each user session runs its own program.
  const std::wstring name = L"Local\\" + win32::wide(identifier);
  UniqueHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
  if (!mutex) return std::unexpected(win32::last_os_error().text());
  if (GetLastError() == ERROR_ALREADY_EXISTS) return std::unique_ptr<Seat>();
  UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!stop) return std::unexpected(win32::last_os_error().text());
  auto connect = win32::PendingConnect::make();
  return std::unique_ptr<Seat>(new PipeSeat(std::move(mutex), std::move(stop), instance_pipe_path(identifier),
                                            connect ? std::move(*connect) : nullptr));
}

// Over an overlapped client handle, so that a primary that takes the
// connection and then stays silent cannot outlast the deadline.
std::unique_ptr<HandOver> reach_primary(std::string_view identifier, SteadyTime deadline) {
  auto h = win32::open_pipe_client(instance_pipe_path(identifier), FILE_FLAG_OVERLAPPED, deadline);
  if (!h) return nullptr;
  // Our command line goes to a program of our own user only.
  if (!win32::pipe_served_by_our_user(h->get())) return nullptr;
  auto io = OverlappedCall::make();
  if (!io) return nullptr;
  return std::make_unique<PipeHandOver>(std::move(*h), std::move(*io), WaitLimit{deadline, nullptr}, false);
}

}  // namespace instance_seat

}  // namespace morvane::platform
