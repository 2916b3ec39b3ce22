// Changing this process's environment (platform/harness.h) on Win32:
// SetEnvironmentVariableW.
#include <windows.h>

#include "platform/harness.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

void env_set(std::string_view name, std::string_view value) {
  SetEnvironmentVariableW(win32::wide(name).c_str(), win32::wide(value).c_str());
}

void env_unset(std::string_view name) { SetEnvironmentVariableW(win32::wide(name).c_str(), nullptr); }

}  // namespace morvane::platform
