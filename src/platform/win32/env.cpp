// The environment and command line of platform/env.h on Win32:
// GetEnvironmentVariableW, and GetCommandLineW split
// by CommandLineToArgvW (the C runtime's narrow argv loses characters outside
// the code page, so argc/argv are not used).
#include "platform/env.h"

#include <windows.h>
#include <shellapi.h>

#include <mutex>

#include "platform/command_line_store.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

using win32::narrow;
using win32::wide;

namespace {

// An unpaired surrogate has no UTF-8 form: such a value is "not Unicode".
bool is_valid_utf16(std::wstring_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const wchar_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

EnvValue env_lookup(std::string_view name) {
  const std::wstring wname = wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return {};
      return {EnvState::value, {}};  // set and empty
    }
    if (n < value.size()) {
      value.resize(n);
      break;
    }
    value.resize(n);  // n counts the terminating NUL when the buffer was short
  }
  if (!is_valid_utf16(value)) return {EnvState::not_unicode, {}};
  return {EnvState::value, narrow(value)};
}

void set_command_line(int argc, char** argv) {
  auto& args = stored_command_line();
  args.clear();
  int count = 0;
  win32::UniqueLocal<LPWSTR*> wargs(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!wargs) {
    args.assign(argv, argv + argc);  // no better source left
    return;
  }
  for (int i = 0; i < count; ++i) args.push_back(narrow(wargs.get()[i]));
}

}  // namespace morvane::platform
