// platform/ble.h on Win32 without a Bluetooth LE stack: the computer reports
// no adapter. The Windows stack (Windows.Devices.Bluetooth) is a WinRT API
// that this toolchain's headers do not declare; until it is built, NIIMBOT
// printers are found and printed to only in the simulated world. Built when
// the simulation (platform/sim) is not.
#include "platform/ble.h"

namespace morvane::platform {

std::expected<std::vector<std::shared_ptr<BleAdapter>>, std::string> ble_adapters() {
  return std::vector<std::shared_ptr<BleAdapter>>{};
}

}  // namespace morvane::platform
