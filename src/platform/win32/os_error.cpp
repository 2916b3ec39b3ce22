// The one FormatMessageW of the win32 backend.
#include "platform/win32/os_error.h"

#include <windows.h>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform::win32 {

// Turns Win32 codes into OsError values in layers: known_message asks the system for a text,
// system_message falls back to the number, and os_error attaches the code and the not_found flag.
// last_os_error reads the thread's last error, so it has to run before another Win32 call replaces
// it.
std::optional<std::string> known_message(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  constexpr DWORD kFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD n = FormatMessageW(kFlags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // The system allocated this text and the caller must release it; owning it before the test
  // covers both returns.
  UniqueLocal<wchar_t*> owned(buffer);
  if (n == 0 || !buffer) return std::nullopt;
  std::wstring text(buffer, n);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  return narrow(text);
}

std::string system_message(std::uint32_t code) {
  return known_message(code).value_or("Win32 error " + std::to_string(code));
}

OsError os_error(std::uint32_t code) {
  OsError e;
  e.code = static_cast<int>(code);
  e.message = system_message(code);
  e.not_found = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
  return e;
}

OsError last_os_error() { return os_error(GetLastError()); }

}  // namespace morvane::platform::win32
