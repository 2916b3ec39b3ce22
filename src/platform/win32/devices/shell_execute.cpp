// platform/shell_execute.h on Win32: the installer started through
// ShellExecuteExW ("open", SW_SHOW; win32/devices/shell_start.h), the texts
// of its error values from FormatMessageW, the system folder from
// GetSystemDirectoryW. Built when the simulated shell (platform/sim) is not.
#include "platform/shell_execute.h"

#include <windows.h>

#include "platform/win32/devices/shell_start.h"
#include "platform/win32/os_error.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

std::intptr_t shell_execute_open(std::string_view program, std::string_view parameters) {
  return win32::shell_start(L"open", program, parameters, SW_SHOW).code;
}

std::optional<std::string> shell_execute_error_text(std::intptr_t code) {
  if (code < 0 || code > 32) return std::nullopt;
  // The error values are the system's codes (SE_ERR_FNF is ERROR_FILE_NOT_FOUND...).
  auto message = win32::known_message(static_cast<std::uint32_t>(code));
  if (!message) return std::nullopt;
  OsError e;
  e.code = static_cast<int>(code);
  e.message = std::move(*message);
  return e.text();
}

std::string system_directory() {
  wchar_t buffer[MAX_PATH];
  const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  if (n > 0 && n < MAX_PATH) return win32::narrow(std::wstring_view(buffer, n));
  if (n >= MAX_PATH) {
    std::wstring longer(n, L'\0');
    const UINT m = GetSystemDirectoryW(longer.data(), n);
    if (m > 0 && m < n) return win32::narrow(std::wstring_view(longer.data(), m));
  }
  return "C:\\Windows\\System32";  // never without a broken system; the usual place
}

}  // namespace morvane::platform
