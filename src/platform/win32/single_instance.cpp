// The single-instance guard of platform/single_instance.h on Win32: a named
// mutex Local\IDENTIFIER (CreateMutexW; ERROR_ALREADY_EXISTS means another
// process is the primary) and a named pipe of this session
// (instance_pipe.h) on which a later launch writes its arguments as one JSON
// line and waits for "ok". The primary's pipe is owner-only and made with
// FILE_FLAG_FIRST_PIPE_INSTANCE, and a later launch hands over only to a
// server of its own user, so no other account's program comes between the two.
// The setup program (installer/morvane.nsi) waits for the mutex to go before
// it replaces the program.
#include "platform/single_instance.h"

#include <windows.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/instance_line.h"
#include "platform/win32/instance_pipe.h"
#include "platform/win32/os_error.h"
#include "platform/win32/overlapped_io.h"
#include "platform/win32/pipe_instance.h"
#include "platform/win32/pipe_name.h"
#include "platform/win32/pipe_open.h"
#include "platform/win32/pipe_peer.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using win32::OverlappedCall;
using win32::UniqueHandle;
using win32::WaitLimit;

// How long the primary gives one later launch to send its line, take the
// answer and close: a silent or stopped client must not keep the guard thread.
constexpr auto kServeDeadline = 2s;
// How long a later launch tries to hand over (the primary may still be
// starting: its pipe appears shortly after its mutex) before it gives up.
constexpr auto kHandOverDeadline = 5s;
// The pause before the primary makes its pipe again after a failure.
constexpr DWORD kRetryMs = 250;

// One line without its line feed; none when the peer closes early, fails
// or floods.
template <class Read>
std::optional<std::string> read_line(Read read) {
  std::string line;
  for (;;) {
    auto chunk = read();
    if (!chunk || chunk->empty()) return std::nullopt;
    line += *chunk;
    if (auto lf = line.find('\n'); lf != std::string::npos) return line.substr(0, lf);
    if (line.size() > instance_line::kMaxLine) return std::nullopt;
  }
}

// Reads and writes of one side of the hand-over, each within `limit`.
class Exchange {
 public:
  Exchange(HANDLE pipe, OverlappedCall& io, WaitLimit limit) : pipe_(pipe), io_(io), limit_(limit) {}

  std::optional<std::string> read_some() {
    std::string buf(4096, '\0');
    auto n = io_.run(pipe_, "ReadFile", [&](OVERLAPPED* ov) {
      return ReadFile(pipe_, buf.data(), static_cast<DWORD>(buf.size()), nullptr, ov);
    }, limit_);
    if (!n) return n.error().code == ERROR_BROKEN_PIPE ? std::optional<std::string>("") : std::nullopt;
    buf.resize(*n);
    return buf;
  }

  bool write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      auto n = io_.run(pipe_, "WriteFile", [&](OVERLAPPED* ov) {
        return WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, ov);
      }, limit_);
      if (!n) return false;
      bytes.remove_prefix(*n);
    }
    return true;
  }

  // Until the peer has closed its end: what we wrote stays readable for it
  // until then, which DisconnectNamedPipe would not let it.
  void wait_for_close() {
    for (;;) {
      auto more = read_some();
      if (!more || more->empty()) return;
    }
  }

 private:
  HANDLE pipe_;
  OverlappedCall& io_;
  WaitLimit limit_;
};

class Win32Guard final : public InstanceGuard {
 public:
  Win32Guard(UniqueHandle mutex, UniqueHandle stop, std::wstring pipe, std::function<void(SecondLaunch)> on_second)
      : mutex_(std::move(mutex)), stop_(std::move(stop)), pipe_(std::move(pipe)) {
    thread_ = std::thread([this, on_second = std::move(on_second)] { serve(on_second); });
  }
  // Every wait of the serving thread ends on the stop event, so the program
  // quits at once, whatever clients hold the pipe.
  ~Win32Guard() override {
    SetEvent(stop_.get());
    thread_.join();
  }
  Win32Guard(const Win32Guard&) = delete;
  Win32Guard& operator=(const Win32Guard&) = delete;

 private:
  bool stopped() const { return WaitForSingleObject(stop_.get(), 0) == WAIT_OBJECT_0; }

  void serve(const std::function<void(SecondLaunch)>& on_second) {
    auto connect = win32::PendingConnect::make();
    auto io = OverlappedCall::make();
    if (!connect || !io) return;  // no event to wait on: later launches find no pipe
    win32::PipeInstanceShape shape;
    shape.max_instances = 1;
    // One instance at a time, each the first of its name: between two of
    // them the name is free, and one that somebody else took meanwhile is
    // refused rather than joined.
    shape.first = true;
    while (!stopped()) {
      auto instance = win32::create_pipe_instance(pipe_, shape);
      if (!instance) {
        WaitForSingleObject(stop_.get(), kRetryMs);
        continue;
      }
      auto launch = serve_one(instance->get(), **connect, *io);
      (*connect)->cancel();  // a connect the stop left pending, before the instance closes
      if (launch) on_second(std::move(*launch));
    }
  }

  // One later launch's line; none when the stop came first or the client
  // was silent, stopped or flooding (dropped unanswered).
  std::optional<SecondLaunch> serve_one(HANDLE pipe, win32::PendingConnect& connect, OverlappedCall& io) {
    auto came = connect.wait(pipe, WaitLimit{std::nullopt, stop_.get()});
    if (!came || !*came) return std::nullopt;
    Exchange client(pipe, io, WaitLimit{Clock::now() + kServeDeadline, stop_.get()});
    auto line = read_line([&] { return client.read_some(); });
    if (!line) return std::nullopt;
    client.write_all("ok\n");
    client.wait_for_close();
    DisconnectNamedPipe(pipe);
    return instance_line::read(*line);
  }

  UniqueHandle mutex_;
  UniqueHandle stop_;  // manual-reset, set when the guard goes
  std::wstring pipe_;
  std::thread thread_;
};

// One attempt over an overlapped client handle, so that a primary that
// takes the connection and then stays silent cannot outlast the deadline.
bool try_hand_over(const std::wstring& path, const std::string& line, Clock::time_point deadline) {
  auto h = win32::open_pipe_client(path, FILE_FLAG_OVERLAPPED, deadline);
  if (!h) return false;
  // Our command line goes to a program of our own user only.
  if (!win32::pipe_served_by_our_user(h->get())) return false;
  auto io = OverlappedCall::make();
  if (!io) return false;
  Exchange primary(h->get(), *io, WaitLimit{deadline, nullptr});
  if (!primary.write_all(line)) return false;
  auto ack = read_line([&] { return primary.read_some(); });
  return ack && *ack == "ok";
}

std::expected<InstanceResult, std::string> hand_over(const std::wstring& pipe, const SecondLaunch& launch) {
  const std::string line = instance_line::write(launch);
  const auto deadline = Clock::now() + kHandOverDeadline;
  while (Clock::now() < deadline) {
    if (try_hand_over(pipe, line, deadline)) return InstanceResult{InstanceRole::handed_over, nullptr};
    std::this_thread::sleep_for(50ms);
  }
  return std::unexpected("the running instance did not answer within 5 s");
}

}  // namespace

namespace win32 {

std::string instance_pipe_name(std::string_view identifier) {
  DWORD session = 0;
  // (It fails only for a process that does not exist.)
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return std::string(identifier) + ".instance." + std::to_string(session);
}

}  // namespace win32

std::expected<InstanceResult, std::string> acquire_single_instance(
    std::string_view identifier, const SecondLaunch& launch, std::function<void(SecondLaunch)> on_second) {
  // Local\: the mutex is per session, as each user session runs its own program.
  const std::wstring name = L"Local\\" + win32::wide(identifier);
  const std::wstring pipe = win32::pipe_path(win32::instance_pipe_name(identifier));
  UniqueHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
  if (!mutex) return std::unexpected(win32::last_os_error("CreateMutexW").text());
  if (GetLastError() == ERROR_ALREADY_EXISTS) return hand_over(pipe, launch);
  UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!stop) return std::unexpected(win32::last_os_error("CreateEventW").text());
  return InstanceResult{InstanceRole::primary,
                        std::make_unique<Win32Guard>(std::move(mutex), std::move(stop), pipe, std::move(on_second))};
}

}  // namespace morvane::platform
