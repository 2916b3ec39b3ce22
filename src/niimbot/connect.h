// Opening a working connection to the configured printer: adapter, scan for
// its address, connect, characteristic choice, subscription, handshake.
#pragma once

#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "niimbot/session.h"
#include "platform/ble.h"

namespace morvane {

// Preferred write characteristics, best first.
extern const std::array<platform::BleUuid, 3> NIIMBOT_WRITE_UUIDS;
// 03 and the frame of CMD_CONNECT [01], written raw at the start of a connection.
extern const std::array<std::uint8_t, 9> CONNECT_PACKET;
// The CMD_GET_INFO keys of the handshake, in order.
extern const std::array<std::uint8_t, 8> NIIMBOT_INFO_KEYS;

// "AA:BB:CC:DD:EE:FF", most significant byte first.
std::string ble_address_text(const platform::BleAddress& a);
// Same length and equal ignoring ASCII case; nothing is trimmed.
bool ble_address_matches(std::string_view a, std::string_view b);

// The computer's first Bluetooth adapter.
std::expected<std::shared_ptr<platform::BleAdapter>, std::string> niimbot_adapter();

// The write characteristic among the device's (in the order of uuid, service,
// properties): preferred UUIDs that notify, then any that notifies, then any
// writable one.
std::optional<platform::BleCharacteristic> choose_write_characteristic(
    const std::vector<platform::BleCharacteristic>& chars);

// Connects and runs the handshake; the session's address is `address` as given.
std::expected<std::shared_ptr<NiimbotSession>, std::string> niimbot_connect(std::string_view address);

}  // namespace morvane
