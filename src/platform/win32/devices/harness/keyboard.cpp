// Typing on the system keyboard (platform/harness.h) on Win32: SendInput of
// keyboard input with the virtual-key and the scan code, one event a call, as
// a barcode scanner's keystrokes arrive. Built with the real devices.
#include <windows.h>

#include <thread>

#include "platform/harness.h"
#include "platform/win32/os_error.h"

namespace morvane::platform {

OsResult<void> type_keys(const std::vector<TypedKey>& keys, std::chrono::milliseconds gap) {
  for (const TypedKey& key : keys) {
    if (key.down) std::this_thread::sleep_for(gap);
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(key.vk);
    input.ki.wScan = static_cast<WORD>(key.scan_code);
    input.ki.dwFlags = key.down ? 0 : KEYEVENTF_KEYUP;
    // The time is left to the system, so hooks see when the key arrived.
    if (SendInput(1, &input, sizeof input) != 1) return std::unexpected(win32::last_os_error());
  }
  return {};
}

}  // namespace morvane::platform
