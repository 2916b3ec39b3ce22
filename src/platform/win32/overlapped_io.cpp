// overlapped_io.h: WaitForSingleObject / WaitForMultipleObjects on the
// call's event (and the stop event), CancelIoEx and GetOverlappedResult.
#include "platform/win32/overlapped_io.h"

#include <algorithm>
#include <utility>

#include "platform/win32/os_error.h"

namespace morvane::platform::win32 {

namespace {

// Runs overlapped calls against a deadline and a stop event. Both classes give the kernel an
// OVERLAPPED that carries their own manual-reset event, wait through wait_event and read the
// outcome with GetOverlappedResult. OverlappedCall::run finishes or cancels its call before it
// returns, while PendingConnect may leave a connect outstanding between waits. An event serves one
// call at a time, so neither object can carry two at once.
OsResult<UniqueHandle> manual_reset_event() {
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) return std::unexpected(last_os_error());
  return event;
}

}  // namespace

DWORD wait_ms(const std::optional<SteadyTime>& deadline) {
  if (!deadline) return INFINITE;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now()).count();
  // A deadline already passed gives 0, which polls without blocking. The cap at INFINITE - 1 keeps
  // a very distant deadline from becoming an endless wait. Fractions are cut, so 2.7 ms left waits
  // for 2.
  return left <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
}

WaitEnd wait_event(HANDLE event, const WaitLimit& limit) {
  const HANDLE both[2] = {event, limit.stop};
  // With both set, the lowest index wins: a call that has ended counts.
  const DWORD got = limit.stop ? WaitForMultipleObjects(2, both, FALSE, wait_ms(limit.deadline))
                               : WaitForSingleObject(event, wait_ms(limit.deadline));
  if (got == WAIT_OBJECT_0) return WaitEnd::signalled;
  if (got == WAIT_OBJECT_0 + 1) return WaitEnd::stopped;
  if (got == WAIT_TIMEOUT) return WaitEnd::deadline;
  // WAIT_FAILED ends here with the thread's last error still set; both callers read it next.
  return WaitEnd::failed;
}

OsResult<OverlappedCall> OverlappedCall::make() {
  auto event = manual_reset_event();
  if (!event) return std::unexpected(event.error());
  return OverlappedCall(std::move(*event));
}

OsResult<DWORD> OverlappedCall::run(HANDLE h, const OverlappedStart& start, const WaitLimit& limit) {
  OVERLAPPED ov{};
  ResetEvent(event_.get());
  ov.hEvent = event_.get();
  DWORD n = 0;
  // A start that returns TRUE has completed at once and skips the wait; the GetOverlappedResult at
  // the end still supplies its byte count.
  if (!start(&ov)) {
    const DWORD err = GetLastError();
    if (err != ERROR_IO_PENDING) return std::unexpected(os_error(err));
    const WaitEnd end = wait_event(event_.get(), limit);
    if (end != WaitEnd::signalled) {
      // Saved now, as the two calls below may overwrite the last error.
      const DWORD wait_err = GetLastError();
      CancelIoEx(h, &ov);
      // The call must end before `ov` and its buffer go away.
      if (GetOverlappedResult(h, &ov, &n, TRUE)) return n;
      const DWORD code = end == WaitEnd::deadline  ? static_cast<DWORD>(kOsErrorTimeout)
                         : end == WaitEnd::stopped ? ERROR_OPERATION_ABORTED
                                                   : wait_err;
      return std::unexpected(os_error(code));
    }
  }
  if (!GetOverlappedResult(h, &ov, &n, FALSE)) return std::unexpected(last_os_error());
  return n;
}

OsResult<std::unique_ptr<PendingConnect>> PendingConnect::make() {
  auto event = manual_reset_event();
  if (!event) return std::unexpected(event.error());
  return std::unique_ptr<PendingConnect>(new PendingConnect(std::move(*event)));
}

PendingConnect::~PendingConnect() { cancel(); }

OsResult<bool> PendingConnect::wait(HANDLE pipe, const WaitLimit& limit) {
  // A connect left on another instance is reaped first, since overlapped_ can serve just one.
  if (pending_on_ && pending_on_ != pipe) cancel();
  if (!pending_on_) {
    overlapped_ = OVERLAPPED{};
    ResetEvent(event_.get());
    overlapped_.hEvent = event_.get();
    // An overlapped ConnectNamedPipe answers FALSE; TRUE would be a client
    // already there.
    if (ConnectNamedPipe(pipe, &overlapped_)) return true;
    const DWORD err = GetLastError();
    if (err == ERROR_PIPE_CONNECTED || err == ERROR_NO_DATA) return true;
    if (err != ERROR_IO_PENDING) return std::unexpected(os_error(err));
    // Set only once the kernel holds overlapped_, so the returns above leave nothing to cancel.
    pending_on_ = pipe;
  }
  switch (wait_event(event_.get(), limit)) {
    case WaitEnd::signalled: break;
    case WaitEnd::deadline:
    case WaitEnd::stopped: return false;
    case WaitEnd::failed: return std::unexpected(last_os_error());
  }
  // Cleared before the result is read, so after a failed connect the next wait starts a new one.
  const HANDLE on = std::exchange(pending_on_, nullptr);
  DWORD unused = 0;
  if (!GetOverlappedResult(on, &overlapped_, &unused, FALSE) && GetLastError() != ERROR_NO_DATA)
    return std::unexpected(last_os_error());
  return true;
}

void PendingConnect::cancel() {
  if (!pending_on_) return;
  CancelIoEx(pending_on_, &overlapped_);
  DWORD unused = 0;
  // TRUE blocks until the cancelled connect has ended, because the kernel may write to overlapped_
  // until then.
  GetOverlappedResult(pending_on_, &overlapped_, &unused, TRUE);
  pending_on_ = nullptr;
}

}  // namespace morvane::platform::win32
