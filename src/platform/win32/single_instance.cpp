// The single-instance guard of platform/single_instance.h on Win32: a named
// mutex Local\IDENTIFIER (CreateMutexW; ERROR_ALREADY_EXISTS means another
// process is the primary) and a named pipe \\.\pipe\IDENTIFIER.instance
// (our pipe contract: CreateNamedPipeW, CreateFileW) on which a later
// launch writes its arguments as one JSON line and waits for "ok". The setup
// program (installer/morvane.nsi) waits for the mutex to go before it
// replaces the program.
#include "platform/single_instance.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/instance_line.h"
#include "platform/pipe.h"
#include "platform/pipe_server.h"
#include "platform/win32/os_error.h"
#include "platform/win32/pipe_name.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long the primary gives one later launch to send its line and take the
// answer: a silent or stopped client must not keep the guard thread.
constexpr auto kServeDeadline = 2s;
// How long a later launch tries to hand over (the primary may still be
// starting: its pipe appears shortly after its mutex) before it gives up.
constexpr auto kHandOverDeadline = 5s;

std::string pipe_name_of(std::string_view identifier) { return std::string(identifier) + ".instance"; }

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

class Win32Guard final : public InstanceGuard {
 public:
  Win32Guard(win32::UniqueHandle mutex, std::string pipe, std::function<void(SecondLaunch)> on_second)
      : mutex_(std::move(mutex)), pipe_(std::move(pipe)) {
    thread_ = std::thread([this, on_second = std::move(on_second)] { serve(on_second); });
  }
  ~Win32Guard() override {
    stop_ = true;
    // The serving thread waits in ConnectNamedPipe: a connection of our own
    // wakes it, and it sees the stop.
    for (int i = 0; i < 250 && !done_; ++i) {  // past a silent client's 2 s
      (void)pipe_connect(pipe_);
      if (!done_) std::this_thread::sleep_for(20ms);
    }
    if (done_) thread_.join();
    else thread_.detach();  // never happens unless the system refuses our own pipe
  }
  Win32Guard(const Win32Guard&) = delete;
  Win32Guard& operator=(const Win32Guard&) = delete;

 private:
  void serve(const std::function<void(SecondLaunch)>& on_second) {
    NamedPipeParams params;
    params.max_instances = 1;
    params.client_deadline = std::chrono::duration_cast<std::chrono::milliseconds>(kServeDeadline);
    while (!stop_) {
      auto instance = pipe_create_instance(pipe_, params);
      if (!instance) {
        std::this_thread::sleep_for(100ms);
        continue;
      }
      if (!(*instance)->connect() || stop_) continue;
      auto line = read_line([&] { return (*instance)->read_some(4096); });
      if (!line) continue;  // silent, stopped or flooding: dropped unanswered
      (void)(*instance)->write_all("ok\n");
      (void)(*instance)->flush();
      (void)(*instance)->disconnect();
      on_second(instance_line::read(*line));
    }
    done_ = true;
  }

  win32::UniqueHandle mutex_;
  std::string pipe_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// One attempt over an overlapped client handle, so that a primary that
// takes the connection and then stays silent cannot outlast the deadline.
bool try_hand_over(const std::wstring& path, const std::string& line, Clock::time_point deadline) {
  win32::UniqueHandle h(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr));
  if (!h) return false;
  win32::UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) return false;
  auto io = [&](auto start) -> std::optional<DWORD> {
    OVERLAPPED ov{};
    ov.hEvent = event.get();
    ResetEvent(event.get());
    DWORD n = 0;
    if (!start(&ov) && GetLastError() != ERROR_IO_PENDING) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (WaitForSingleObject(event.get(), left > 0 ? static_cast<DWORD>(left) : 0) != WAIT_OBJECT_0) {
      CancelIoEx(h.get(), &ov);
      GetOverlappedResult(h.get(), &ov, &n, TRUE);
      return std::nullopt;
    }
    if (!GetOverlappedResult(h.get(), &ov, &n, FALSE)) return std::nullopt;
    return n;
  };
  std::string_view rest = line;
  while (!rest.empty()) {
    auto n = io([&](OVERLAPPED* ov) { return WriteFile(h.get(), rest.data(), static_cast<DWORD>(rest.size()), nullptr, ov); });
    if (!n) return false;
    rest.remove_prefix(*n);
  }
  auto ack = read_line([&]() -> std::optional<std::string> {
    std::string buf(64, '\0');
    auto n = io([&](OVERLAPPED* ov) { return ReadFile(h.get(), buf.data(), static_cast<DWORD>(buf.size()), nullptr, ov); });
    if (!n) return std::nullopt;
    buf.resize(*n);
    return buf;
  });
  return ack && *ack == "ok";
}

std::expected<InstanceResult, std::string> hand_over(const std::string& pipe, const SecondLaunch& launch) {
  const std::string line = instance_line::write(launch);
  const std::wstring path = win32::pipe_path(pipe);
  const auto deadline = Clock::now() + kHandOverDeadline;
  while (Clock::now() < deadline) {
    if (try_hand_over(path, line, deadline)) return InstanceResult{InstanceRole::handed_over, nullptr};
    std::this_thread::sleep_for(50ms);
  }
  return std::unexpected("the running instance did not answer within 5 s");
}

}  // namespace

std::expected<InstanceResult, std::string> acquire_single_instance(
    std::string_view identifier, const SecondLaunch& launch, std::function<void(SecondLaunch)> on_second) {
  // Local\: the mutex is per session, as each user session runs its own program.
  const std::wstring name = L"Local\\" + win32::wide(identifier);
  win32::UniqueHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
  if (!mutex) return std::unexpected(win32::last_os_error("CreateMutexW").text());
  if (GetLastError() == ERROR_ALREADY_EXISTS) return hand_over(pipe_name_of(identifier), launch);
  return InstanceResult{InstanceRole::primary,
                        std::make_unique<Win32Guard>(std::move(mutex), pipe_name_of(identifier), std::move(on_second))};
}

}  // namespace morvane::platform
