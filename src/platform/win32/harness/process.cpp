// Programs of platform/harness.h on Win32: CreateProcessW with a command
// line quoted as CommandLineToArgvW reads it back, anonymous pipes for the
// standard input and output (CreatePipe, handles inherited through
// STARTUPINFOEXW's handle list only), WaitForSingleObject and
// GetExitCodeProcess, GenerateConsoleCtrlEvent for Ctrl-C, TerminateProcess;
// and the Process of win32/harness/process_probe.h (OpenProcess of a running one, or
// one started with its input pipe kept open).
// Each program gets a hidden console of its own (CREATE_NEW_CONSOLE), so
// that a Ctrl-C can reach it whether or not we have a console: a test runner
// often has none, and under wine it never has.
#include "platform/harness.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/win32/harness/command_line.h"
#include "platform/win32/harness/process_probe.h"
#include "platform/win32/os_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

namespace {

using win32::command_line_of;
using win32::UniqueHandle;

struct Started {
  UniqueHandle process;
  DWORD pid = 0;
  UniqueHandle stdin_write;  // ours, when the child's input is a pipe
  UniqueHandle stdout_read;  // ours, when the child's output is a pipe
};

OsResult<std::pair<UniqueHandle, UniqueHandle>> make_pipe() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, &sa, 0)) return std::unexpected(win32::last_os_error());
  return std::pair{UniqueHandle(r), UniqueHandle(w)};
}

// Starts the program; with `piped`, its standard input and output are pipes
// to us, else it writes to ours. Only the handles it needs are inherited.
OsResult<Started> start(const std::string& program, const std::vector<std::string>& args, bool piped) {
  Started s;
  UniqueHandle child_in, child_out;
  if (piped) {
    auto in = make_pipe();
    if (!in) return std::unexpected(in.error());
    auto out = make_pipe();
    if (!out) return std::unexpected(out.error());
    child_in = std::move(in->first);
    s.stdin_write = std::move(in->second);
    s.stdout_read = std::move(out->first);
    child_out = std::move(out->second);
    SetHandleInformation(s.stdin_write.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(s.stdout_read.get(), HANDLE_FLAG_INHERIT, 0);
  }
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  // Its own console stays hidden; its standard handles are ours or the pipes.
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = piped ? child_in.get() : GetStdHandle(STD_INPUT_HANDLE);
  si.StartupInfo.hStdOutput = piped ? child_out.get() : GetStdHandle(STD_OUTPUT_HANDLE);
  si.StartupInfo.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE inherit[3] = {};
  DWORD count = 0;
  for (HANDLE h : {si.StartupInfo.hStdInput, si.StartupInfo.hStdOutput, si.StartupInfo.hStdError}) {
    DWORD flags = 0;
    if (!h || h == INVALID_HANDLE_VALUE || !GetHandleInformation(h, &flags)) continue;
    if (std::find(inherit, inherit + count, h) != inherit + count) continue;
    SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    inherit[count++] = h;
  }
  SIZE_T attr_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
  std::vector<unsigned char> attr_buf(attr_size);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buf.data());
  if (!InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size))
    return std::unexpected(win32::last_os_error());
  if (count > 0)
    UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit, count * sizeof(HANDLE), nullptr,
                              nullptr);
  si.lpAttributeList = attrs;
  std::wstring line = command_line_of(program, args);
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessW(win32::wide_path(program).c_str(), line.data(), nullptr, nullptr, count > 0,
                                 EXTENDED_STARTUPINFO_PRESENT | CREATE_NEW_CONSOLE, nullptr, nullptr,
                                 &si.StartupInfo, &pi);
  const DWORD err = GetLastError();
  DeleteProcThreadAttributeList(attrs);
  if (!ok) return std::unexpected(win32::os_error(err));
  CloseHandle(pi.hThread);
  s.process = UniqueHandle(pi.hProcess);
  s.pid = pi.dwProcessId;
  return s;
}

// The Ctrl-C events we sent that are still to reach this process.
std::atomic<int>& ctrl_c_to_swallow() {
  static std::atomic<int> count{0};
  return count;
}

BOOL WINAPI swallow_sent_ctrl_c(DWORD event) {
  if (event != CTRL_C_EVENT) return FALSE;
  for (int n = ctrl_c_to_swallow().load(); n > 0;)
    if (ctrl_c_to_swallow().compare_exchange_weak(n, n - 1)) return TRUE;
  return FALSE;  // a Ctrl-C of the user's: the other handlers decide
}

void swallow_own_ctrl_c() {
  static std::once_flag once;
  std::call_once(once, [] { SetConsoleCtrlHandler(swallow_sent_ctrl_c, TRUE); });
}

class Win32Process final : public Process {
 public:
  explicit Win32Process(Started s) : s_(std::move(s)) {}
  ~Win32Process() override {
    if (!wait_for(std::chrono::milliseconds(0))) kill();
  }

  std::optional<int> wait_for(std::chrono::milliseconds limit) override {
    const DWORD ms = static_cast<DWORD>(std::max<long long>(0, limit.count()));
    if (WaitForSingleObject(s_.process.get(), ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(s_.process.get(), &code);
    return killed_ ? -1 : static_cast<int>(code);
  }

  // A Ctrl-C goes to every process of a console (it cannot be sent to one
  // group), so we join the program's console for the moment of the event
  // and let our own handler take the copy that reaches us. A busy system may
  // refuse the attach for a moment: a few more tries.
  void interrupt() override {
    static std::mutex one_at_a_time;
    std::lock_guard lock(one_at_a_time);
    swallow_own_ctrl_c();
    for (int attempt = 0; attempt < 20; ++attempt) {
      FreeConsole();
      bool sent = false;
      if (AttachConsole(s_.pid)) {
        ctrl_c_to_swallow().fetch_add(1);
        sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        if (!sent) ctrl_c_to_swallow().fetch_sub(1);
        FreeConsole();
      }
      AttachConsole(ATTACH_PARENT_PROCESS);  // the console we had, if any
      if (sent || WaitForSingleObject(s_.process.get(), 50) == WAIT_OBJECT_0) return;
    }
  }

  void kill() override {
    killed_ = true;
    TerminateProcess(s_.process.get(), 1);
    WaitForSingleObject(s_.process.get(), 5000);
  }

  int id() const override { return static_cast<int>(s_.pid); }

 private:
  Started s_;
  bool killed_ = false;
};

}  // namespace

OsResult<ProcessResult> run_process(const std::string& program, const std::vector<std::string>& args,
                                    const std::string& input) {
  auto s = start(program, args, true);
  if (!s) return std::unexpected(s.error());
  // The input is written on a thread of its own while the output is read,
  // so a child that answers before it has read everything cannot deadlock us.
  std::thread feeder([&in = s->stdin_write, &input] {
    std::size_t done = 0;
    while (done < input.size()) {
      DWORD n = 0;
      if (!WriteFile(in.get(), input.data() + done, static_cast<DWORD>(input.size() - done), &n, nullptr)) break;
      done += n;
    }
    in.reset();
  });
  ProcessResult result;
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(s->stdout_read.get(), buf, sizeof buf, &n, nullptr) && n > 0) result.out.append(buf, n);
  feeder.join();
  WaitForSingleObject(s->process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(s->process.get(), &code);
  result.exit_code = static_cast<int>(code);
  return result;
}

OsResult<std::unique_ptr<Process>> start_process(const std::string& program, const std::vector<std::string>& args) {
  auto s = start(program, args, false);
  if (!s) return std::unexpected(s.error());
  return std::unique_ptr<Process>(new Win32Process(std::move(*s)));
}

namespace win32 {

OsResult<std::unique_ptr<Process>> open_process(int process_id) {
  Started s;
  s.pid = static_cast<DWORD>(process_id);
  s.process = UniqueHandle(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, s.pid));
  if (!s.process) return std::unexpected(last_os_error());
  return std::unique_ptr<Process>(new Win32Process(std::move(s)));
}

OsResult<std::unique_ptr<Process>> start_process_keeping_input(const std::string& program,
                                                              const std::vector<std::string>& args) {
  auto s = start(program, args, true);
  if (!s) return std::unexpected(s.error());
  return std::unique_ptr<Process>(new Win32Process(std::move(*s)));
}

}  // namespace win32

}  // namespace morvane::platform
