// Programs of the host machine (platform/harness.h) on Win32 under wine:
// wine_get_unix_file_name and wine_get_dos_file_name of wine's kernel32, and
// CreateProcessW of the host's /bin/sh. Wine 8 starts a Linux program from
// CreateProcessW but hands back no process handle and leaves its standard
// streams unconnected, so the shell writes the program's output and then its
// exit status into files of a private folder, and the status file (made by
// a rename, so it is whole once it exists) is waited for.
#include <windows.h>

#include <thread>

#include "platform/harness.h"
#include "platform/win32/harness/command_line.h"
#include "platform/win32/os_error.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

namespace {

using UnixName = char*(CDECL*)(LPCWSTR);
using DosName = WCHAR*(CDECL*)(const char*);

template <class Fn>
Fn wine_export(const char* name) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  FARPROC f = kernel32 ? GetProcAddress(kernel32, name) : nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(f));
}

// On Windows itself there is no other host to run programs of.
OsError not_under_wine() { return win32::os_error(ERROR_CALL_NOT_IMPLEMENTED); }

// A text for sh between single quotes.
std::string sh_quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

OsResult<std::wstring> dos_name(const std::string& unix_path) {
  auto fn = wine_export<DosName>("wine_get_dos_file_name");
  if (!fn) return std::unexpected(not_under_wine());
  WCHAR* name = fn(unix_path.c_str());
  if (!name) return std::unexpected(win32::os_error(ERROR_PATH_NOT_FOUND));
  std::wstring out(name);
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

// Waits for the status file; its text is the exit status.
OsResult<int> wait_for_status(const std::string& path, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (auto text = read_file(path)) return std::atoi(text->c_str());
    if (std::chrono::steady_clock::now() >= until) return std::unexpected(os_error_of(kOsErrorTimeout));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

OsResult<std::string> host_path(const std::string& path) {
  auto fn = wine_export<UnixName>("wine_get_unix_file_name");
  if (!fn) return std::unexpected(not_under_wine());
  char* name = fn(win32::wide_path(path).c_str());
  if (!name) return std::unexpected(win32::os_error(ERROR_PATH_NOT_FOUND));
  std::string out(name);
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

OsResult<ProcessResult> run_host_program(const std::string& program, const std::vector<std::string>& args,
                                         std::chrono::milliseconds limit) {
  auto sh = dos_name("/bin/sh");
  if (!sh) return std::unexpected(sh.error());
  auto dir = create_private_temp_dir("morvane-host-");
  if (!dir) return std::unexpected(dir.error());
  const std::string out_file = path_join(*dir, "out"), status_file = path_join(*dir, "status");
  auto unix_dir = host_path(*dir);
  if (!unix_dir) return std::unexpected(unix_dir.error());

  std::string script = sh_quoted(program);
  for (const auto& a : args) script += " " + sh_quoted(a);
  script += " >" + sh_quoted(*unix_dir + "/out") + " 2>&1; echo $? >" + sh_quoted(*unix_dir + "/status.tmp") +
            " && mv " + sh_quoted(*unix_dir + "/status.tmp") + " " + sh_quoted(*unix_dir + "/status");
  std::wstring line = win32::command_line_of("sh", {"-c", script});
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(sh->c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return std::unexpected(win32::last_os_error());
  // Handles of a Linux program, should a wine give them.
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);

  auto status = wait_for_status(status_file, limit);
  ProcessResult result;
  result.out = read_file(out_file).value_or("");
  if (status) {  // a program still running keeps its folder
    (void)remove_file(out_file);
    (void)remove_file(status_file);
    RemoveDirectoryW(win32::wide_path(*dir).c_str());
  }
  if (!status) return std::unexpected(status.error());
  result.exit_code = *status;
  return result;
}

}  // namespace morvane::platform
