// The device search behind the find_niimbot command.
#include <array>
#include <string_view>

#include "niimbot/connect.h"
#include "niimbot/niimbot.h"
#include "niimbot/runtime.h"
#include "niimbot/text.h"
#include "niimbot/timings.h"

namespace morvane {

namespace {

constexpr std::array<std::string_view, 5> kNamePrefixes = {"B21", "B1", "B3", "D11", "NIIMBOT"};

// The prefixes are alternatives and their order does not matter; a name starting with D110 passes
// through D11.
bool looks_like_niimbot(std::string_view name) {
  for (auto p : kNamePrefixes)
    if (upper_case_starts_with(name, p)) return true;
  return false;
}

}  // namespace

// Collects for one fixed pause and reads the device list once, after the scan has been stopped. An
// empty result is a success with no printers, not an error.
std::expected<std::vector<NiimbotDevice>, std::string> scan_niimbot_printers() {
  auto adapter = niimbot_adapter();
  if (!adapter) return std::unexpected(adapter.error());
  if (auto s = (*adapter)->start_scan(); !s) return std::unexpected("Bluetooth: " + s.error());
  niimbot_pause(niimbot_timings().discovery_scan);
  (void)(*adapter)->stop_scan();
  auto peripherals = (*adapter)->peripherals();
  if (!peripherals) return std::unexpected(peripherals.error());
  std::vector<NiimbotDevice> found;
  for (const auto& p : *peripherals) {
    auto props = p->properties();
    // Three things can be missing: the properties call may fail, it may hold nothing, or the
    // device may have no name. Such a device is skipped without failing the search.
    if (!props || !*props || !(*props)->local_name) continue;
    const std::string& name = *(*props)->local_name;
    if (looks_like_niimbot(name)) found.push_back({name, ble_address_text(p->address())});
  }
  return found;
}

std::expected<std::vector<NiimbotDevice>, std::string> find_niimbot() { return scan_niimbot_printers(); }

}  // namespace morvane
