// Bluetooth LE as a central: adapters, scanning, the peripherals an adapter
// has seen, connecting, GATT characteristics, writes without response and
// value notifications. Semantics follow the Windows Bluetooth LE stack
// (Windows.Devices.Bluetooth): a device object per lookup, the connection held
// by that object, and a notification stream that ends when the link goes.
//
// Errors are the stack's own texts; callers embed them in their messages.
// Every object is a shared handle and may be used from any thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::platform {

// A 48-bit device address, most significant byte first.
using BleAddress = std::array<std::uint8_t, 6>;

// A 128-bit UUID, bytes in the order of its text form.
struct BleUuid {
  std::array<std::uint8_t, 16> bytes{};

  // "0000ff02-0000-1000-8000-00805f9b34fb" (either case); none when malformed.
  static std::optional<BleUuid> parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    BleUuid u;
    std::size_t k = 0;
    for (std::size_t i = 0; i < 36;) {
      if (i == 8 || i == 13 || i == 18 || i == 23) {
        if (text[i++] != '-') return std::nullopt;
        continue;
      }
      const int hi = hex_digit(text[i]);
      const int lo = hex_digit(text[i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      u.bytes[k++] = static_cast<std::uint8_t>(hi * 16 + lo);
      i += 2;
    }
    return u;
  }
  // Lower-case text form.
  std::string text() const {
    char out[37];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return out;
  }

  // Ordered as one 128-bit number.
  auto operator<=>(const BleUuid&) const = default;

 private:
  static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
};

// GATT characteristic property bits.
inline constexpr std::uint8_t kBleWriteWithoutResponse = 0x04;
inline constexpr std::uint8_t kBleWrite = 0x08;
inline constexpr std::uint8_t kBleNotify = 0x10;
inline constexpr std::uint8_t kBleIndicate = 0x20;

struct BleCharacteristic {
  BleUuid uuid;
  BleUuid service;
  std::uint8_t properties = 0;

  auto operator<=>(const BleCharacteristic&) const = default;
};

// One value notification: the sending characteristic and its value.
struct BleNotification {
  BleUuid characteristic;
  std::vector<std::uint8_t> value;
};

// The notifications of one connection, of every subscribed characteristic,
// in arrival order. Ends (next() answers none) on disconnect or link loss.
class BleNotificationStream {
 public:
  virtual ~BleNotificationStream() = default;
  // Blocks until the next notification, or none once the stream has ended.
  virtual std::optional<BleNotification> next() = 0;
};

// A connect in progress (GattSession / BluetoothLEDevice.FromBluetoothAddressAsync
// followed by the first GATT access).
class BleConnectAttempt {
 public:
  virtual ~BleConnectAttempt() = default;
  // Waits at most `timeout`; none when the attempt has not finished yet.
  virtual std::optional<std::expected<void, std::string>> wait_for(
      std::chrono::milliseconds timeout) = 0;
  // IAsyncOperation.Cancel: a connect that has not finished never completes;
  // one that has is left as it is (the caller disconnects it).
  virtual void cancel() = 0;
};

// The properties a peripheral advertised; `local_name` is absent when it sent none.
struct BlePeripheralProperties {
  std::optional<std::string> local_name;
};

class BlePeripheral {
 public:
  virtual ~BlePeripheral() = default;

  virtual BleAddress address() const = 0;
  // None when the stack holds no advertisement data for it.
  virtual std::expected<std::optional<BlePeripheralProperties>, std::string> properties() = 0;

  virtual std::unique_ptr<BleConnectAttempt> connect() = 0;
  // Whether this object's connection is up.
  virtual std::expected<bool, std::string> is_connected() = 0;
  // Closes this object's connection; its notification streams end.
  virtual std::expected<void, std::string> disconnect() = 0;

  virtual std::expected<void, std::string> discover_services() = 0;
  // The characteristics found by the last discovery, ordered by UUID, then
  // service UUID, then property bits, without repeats.
  virtual std::vector<BleCharacteristic> characteristics() = 0;
  // Enables value notifications of the characteristic (CCCD write).
  virtual std::expected<void, std::string> subscribe(const BleCharacteristic& c) = 0;
  virtual std::expected<std::shared_ptr<BleNotificationStream>, std::string> notifications() = 0;
  // WriteValueWithResultAsync(GattWriteOption::WriteWithoutResponse): returns
  // once the stack has taken the value.
  virtual std::expected<void, std::string> write_without_response(
      const BleCharacteristic& c, std::span<const std::uint8_t> value) = 0;
};

class BleAdapter {
 public:
  virtual ~BleAdapter() = default;
  // Starts an active scan for every peripheral (empty filter).
  virtual std::expected<void, std::string> start_scan() = 0;
  virtual std::expected<void, std::string> stop_scan() = 0;
  // The peripherals seen so far, as new device objects, in the stack's order.
  virtual std::expected<std::vector<std::shared_ptr<BlePeripheral>>, std::string> peripherals() = 0;
};

// The computer's Bluetooth adapters, in the stack's order.
std::expected<std::vector<std::shared_ptr<BleAdapter>>, std::string> ble_adapters();

}  // namespace morvane::platform
