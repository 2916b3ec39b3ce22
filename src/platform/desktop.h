// Outward desktop effects that are not the window: the warning beep, opening
// a folder in the file manager and an address in the default browser, and
// the box that tells the user of an error before the program ends. Each
// backend makes the real call where it has one; where it has none (no sound,
// no file manager, no browser), the simulation stands in and the effect shows
// only in the record (platform/observe.h).
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace morvane::platform {

// MessageBeep(MB_ICONWARNING).
void warning_beep();
// ShellExecuteW(nullptr, "open", path, ...) on a folder: the file manager shows it.
void open_folder(std::string_view path);
// ShellExecuteW(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL) on an
// http address: the user's default browser opens it. The address is seen by
// the browser and whatever it keeps (history), so it must carry nothing that
// stays secret after its first use. Fails with the system's text when no
// program takes the address.
std::expected<void, std::string> open_in_browser(std::string_view url);

// MessageBoxW(nullptr, text, caption, MB_OK | MB_ICONERROR | ...) brought to
// the front, returning once the user has closed it. A box that only the
// record shows (the simulation's, or one a test asked to have recorded, since
// a box nobody clicks would hold a test's program for good) returns at once.
void show_error_box(std::string_view caption, std::string_view text);

}  // namespace morvane::platform
