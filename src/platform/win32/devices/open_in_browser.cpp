// open_in_browser of platform/desktop.h on Win32: ShellExecuteExW "open" on
// the address (win32/devices/shell_start.h), which the program registered
// for its scheme (the default browser for http) receives. Built when the
// simulation (platform/sim) is not.
#include <windows.h>

#include "platform/desktop.h"
#include "platform/shell_execute.h"
#include "platform/win32/devices/shell_start.h"

namespace morvane::platform {

std::expected<void, std::string> open_in_browser(std::string_view url) {
  const std::intptr_t code = win32::shell_start(L"open", url, "", SW_SHOWNORMAL).code;
  if (code > 32) return {};
  return std::unexpected(shell_execute_error_text(code).value_or("ShellExecuteW failed with code " +
                                                                 std::to_string(code)));
}

}  // namespace morvane::platform
