// Outward desktop effects that are not the window: the warning beep and
// opening a folder in the file manager. Each backend makes the real call where
// it has one; where it has none (no sound, no file manager), the simulation
// stands in and the effect shows only in the record (platform/observe.h).
#pragma once

#include <string_view>

namespace morvane::platform {

// MessageBeep(MB_ICONWARNING).
void warning_beep();
// ShellExecuteW(nullptr, "open", path, ...) on a folder: the file manager shows it.
void open_folder(std::string_view path);

}  // namespace morvane::platform
