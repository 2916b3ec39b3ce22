// The error box of platform/desktop.h on Win32: MessageBoxW, owned by no
// window (the program may have none), in front of the other windows, so
// that a user at logon or behind a full-screen program still meets it.
// Built when the simulation's record (platform/sim) is not. Where a test
// names a file in MORVANE_ERROR_BOX_RECORD the box is appended there as one
// JSON line {"caption":…,"text":…} instead of shown.
#include <windows.h>

#include <nlohmann/json.hpp>

#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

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
