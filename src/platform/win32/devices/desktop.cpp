// platform/desktop.h on Win32. Built when the simulation (platform/sim) is not.
#include "platform/desktop.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/shell_execute.h"
#include "platform/win32/devices/shell_start.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

// MessageBeep with the sound of the warning icon. Without a sound device
// there is nothing left to do, so the result is not looked at.
void warning_beep() { MessageBeep(MB_ICONWARNING); }

// ShellExecuteExW "open" on the folder (win32/devices/shell_start.h), which
// the file manager shows.
void open_folder(std::string_view path) {
  // Nobody waits for the window: a folder that cannot be shown shows nothing.
  (void)win32::shell_start(L"open", path, "", SW_SHOWNORMAL);
}

// ShellExecuteExW "open" on the address, which the program registered for
// its scheme (the default browser for http) receives.
std::expected<void, std::string> open_in_browser(std::string_view url) {
  const std::intptr_t code = win32::shell_start(L"open", url, "", SW_SHOWNORMAL).code;
  if (code > 32) return {};
  return std::unexpected(shell_execute_error_text(code).value_or("ShellExecuteW failed with code " +
                                                                 std::to_string(code)));
}

// MessageBoxW, owned by no window (the program may have none), in front of
// the other windows, so that a user at logon or behind a full-screen program
// still meets it. Where a test names a file in MORVANE_ERROR_BOX_RECORD the
// box is appended there as one JSON line {"caption":…,"text":…} instead of
// shown.
void show_error_box(std::string_view caption, std::string_view text) {
  if (auto record = env_nonempty("MORVANE_ERROR_BOX_RECORD")) {
    nlohmann::json line = {{"caption", std::string(caption)}, {"text", std::string(text)}};
    (void)append_file(*record, line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    return;
  }
  MessageBoxW(nullptr, win32::wide(text).c_str(), win32::wide(caption).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

}  // namespace morvane::platform
