// Changing this process's environment (platform/harness.h) on Win32:
// SetEnvironmentVariableW.
#include <windows.h>

#include "platform/harness.h"
#include "platform/win32/wide.h"
#include "text/utf8.h"

namespace morvane::platform {

namespace {

// The UTF-16 value for bytes a test hands over. A Windows environment holds
// UTF-16, so bytes that are not UTF-8 have no value of their own there; the
// same case on Windows is a value with an unpaired surrogate, which is what
// each byte of an invalid subpart becomes (U+DC00 + the byte, as PEP 383
// keeps undecodable bytes). Valid UTF-8 converts as it stands.
std::wstring wide_value(std::string_view bytes) {
  std::wstring out;
  std::size_t valid_from = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Step step = utf8_step(bytes, i);
    if (!step.ok) {
      out += win32::wide(bytes.substr(valid_from, i - valid_from));
      for (std::size_t k = 0; k < step.length; ++k)
        out += static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(bytes[i + k]));
      valid_from = i + step.length;
    }
    i += step.length;
  }
  out += win32::wide(bytes.substr(valid_from));
  return out;
}

}  // namespace

void env_set(std::string_view name, std::string_view value) {
  SetEnvironmentVariableW(win32::wide(name).c_str(), wide_value(value).c_str());
}

void env_unset(std::string_view name) { SetEnvironmentVariableW(win32::wide(name).c_str(), nullptr); }

}  // namespace morvane::platform
