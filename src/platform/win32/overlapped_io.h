// Overlapped I/O with a limit: one call on a handle opened with
// FILE_FLAG_OVERLAPPED, waited for until a deadline or until a stop event is
// set, and on either cancelled (CancelIoEx) and reaped before the OVERLAPPED
// and the buffer go away. Plain blocking I/O on a pipe has no time-out, so
// every wait on a peer that the peer may never end goes through here.
// Private to the win32 backend.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/fs.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform::win32 {

using SteadyTime = std::chrono::steady_clock::time_point;

// When a wait gives up: at `deadline` (the call then fails with
// kOsErrorTimeout), or once the manual-reset event `stop` is set
// (ERROR_OPERATION_ABORTED). Neither: the wait lasts until the call ends.
struct WaitLimit {
  std::optional<SteadyTime> deadline;
  HANDLE stop = nullptr;
};

// The milliseconds left until `deadline` for a Win32 wait (INFINITE without one).
DWORD wait_ms(const std::optional<SteadyTime>& deadline);

// What ended a wait on an event under a limit.
enum class WaitEnd { signalled, deadline, stopped, failed };
WaitEnd wait_event(HANDLE event, const WaitLimit& limit);

// Starts one overlapped call (ReadFile, WriteFile, ConnectNamedPipe...) on
// the OVERLAPPED it is given; returns what the call returned.
using OverlappedStart = std::function<BOOL(OVERLAPPED*)>;

// One overlapped call at a time on any handle, with its own completion event.
class OverlappedCall {
 public:
  static OsResult<OverlappedCall> make();

  // Runs `start` and waits for it within `limit`; the bytes it moved. A call
  // that the limit ends is cancelled and reaped; when it completed meanwhile
  // its bytes count after all.
  OsResult<DWORD> run(HANDLE h, const OverlappedStart& start, const WaitLimit& limit);

 private:
  explicit OverlappedCall(UniqueHandle event) : event_(std::move(event)) {}
  UniqueHandle event_;  // manual-reset
};

// ConnectNamedPipe that stays pending from one wait to the next, for a
// server that looks at other things between waits for its client. The
// OVERLAPPED lives here, so the object stays where it was made.
class PendingConnect {
 public:
  static OsResult<std::unique_ptr<PendingConnect>> make();
  ~PendingConnect();  // cancels and reaps a connect still pending
  PendingConnect(const PendingConnect&) = delete;
  PendingConnect& operator=(const PendingConnect&) = delete;

  // Waits within `limit` for a client of the instance `pipe`: true once one
  // has connected (also one that came before, ERROR_PIPE_CONNECTED, or came
  // and went, ERROR_NO_DATA: what it wrote is still read), false when the
  // limit came first; the connect then stays pending for the next wait on
  // the same instance. A stop ends the wait as the deadline does.
  OsResult<bool> wait(HANDLE pipe, const WaitLimit& limit);
  // Cancels a pending connect, before its instance is closed.
  void cancel();

 private:
  explicit PendingConnect(UniqueHandle event) : event_(std::move(event)) {}
  UniqueHandle event_;  // manual-reset
  OVERLAPPED overlapped_{};
  HANDLE pending_on_ = nullptr;  // the instance of the pending connect
};

}  // namespace morvane::platform::win32
