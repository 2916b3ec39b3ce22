// win32/devices/shell_start.h: ShellExecuteExW on a thread with COM set up
// (CoInitializeEx), as the shell's handlers of files, folders and addresses
// may need it.
#include "platform/win32/devices/shell_start.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "platform/win32/wide.h"

namespace morvane::platform::win32 {

ShellStart shell_start(const wchar_t* verb, std::string_view file, std::string_view parameters, int show,
                       bool keep_process) {
  // Apartment-threaded, without OLE1 DDE, as Windows asks of ShellExecuteEx
  // callers; a thread already in the multithreaded apartment stays in it.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring wfile = wide(file);
  const std::wstring wparams = wide(parameters);
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof sei;
  // NOASYNC: the installer start is followed by this process's end at once,
  // which must not cut off the shell's work. FLAG_NO_UI: a failure comes back
  // as the answer, for the program's own message, never as a system dialog.
  sei.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | (keep_process ? SEE_MASK_NOCLOSEPROCESS : 0);
  sei.lpVerb = verb;
  sei.lpFile = wfile.c_str();
  sei.lpParameters = wparams.empty() ? nullptr : wparams.c_str();
  sei.nShow = show;
  const BOOL ok = ShellExecuteExW(&sei);
  const DWORD error = ok ? 0 : GetLastError();
  if (SUCCEEDED(com)) CoUninitialize();
  ShellStart result;
  result.code = reinterpret_cast<std::intptr_t>(sei.hInstApp);
  // hInstApp is promised only with a process handle asked for: the call's
  // own success or failure decides which side of 32 the answer is on.
  if (!ok && result.code > 32) result.code = error <= 32 ? static_cast<std::intptr_t>(error) : 0;
  if (ok && result.code <= 32) result.code = 33;
  result.process = UniqueHandle(sei.hProcess);
  return result;
}

std::optional<std::uint32_t> ShellStart::wait_for_exit(std::chrono::milliseconds limit) const {
  if (!process) return std::nullopt;
  if (WaitForSingleObject(process.get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return std::nullopt;
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process.get(), &exit_code)) return std::nullopt;
  return exit_code;
}

int ShellStart::process_id() const { return process ? static_cast<int>(GetProcessId(process.get())) : 0; }

}  // namespace morvane::platform::win32
