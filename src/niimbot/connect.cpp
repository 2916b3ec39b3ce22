/*
 * Finds a Bluetooth printer by its address and turns it into a session that is ready for commands.
 * The steps depend on each other: scan, connect, discover services, choose the characteristic,
 * subscribe, then handshake. Where the characteristic notifies, a background reader fills the
 * session's reply list, so it must be running before the first command that expects an answer. A
 * failure at any step comes back as an error text, and a device that was already connected is
 * disconnected again.
 */
#include "niimbot/connect.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "niimbot/notification_reader.h"
#include "niimbot/runtime.h"
#include "niimbot/timings.h"
#include "niimbot/transport.h"

namespace morvane {

using platform::BleCharacteristic;
using platform::BlePeripheral;

const std::array<platform::BleUuid, 3> NIIMBOT_WRITE_UUIDS = {
    *platform::BleUuid::parse("bef8d6c9-9c21-4c9e-b632-bd58c1009f9f"),
    *platform::BleUuid::parse("0000ff02-0000-1000-8000-00805f9b34fb"),
    *platform::BleUuid::parse("6e400002-b5a3-f393-e0a9-e50e24dcca9e"),
};

// The checksum before AA AA is C1 ^ 01 ^ 01 = C1; it must be worked out again if the command or
// its data changes.
const std::array<std::uint8_t, 9> CONNECT_PACKET = {0x03, 0x55, 0x55, 0xC1, 0x01,
                                                    0x01, 0xC1, 0xAA, 0xAA};

const std::array<std::uint8_t, 8> NIIMBOT_INFO_KEYS = {0x08, 0x0B, 0x0D, 0x0A,
                                                       0x07, 0x03, 0x0C, 0x09};

namespace {

using Clock = std::chrono::steady_clock;

// Either kind of write is enough, with or without response.
bool writable(const BleCharacteristic& c) {
  return c.properties & (platform::kBleWriteWithoutResponse | platform::kBleWrite);
}
bool notifies(const BleCharacteristic& c) { return c.properties & platform::kBleNotify; }

void stop_scan_quietly(platform::BleAdapter& adapter) { (void)adapter.stop_scan(); }

// Scans until a device with the address is seen, or the deadline passes.
std::expected<std::shared_ptr<BlePeripheral>, std::string> find_device(platform::BleAdapter& adapter,
                                                                       std::string_view address) {
  if (auto s = adapter.start_scan(); !s) return std::unexpected("Bluetooth: " + s.error());
  const auto t = niimbot_timings();
  const auto deadline = Clock::now() + t.scan_deadline;
  for (;;) {
    // The list is read before the deadline is tested, so the devices are looked at least once even
    // with a very short deadline.
    auto devices = adapter.peripherals();
    if (!devices) {
      // The scan would otherwise go on in the background for good.
      stop_scan_quietly(adapter);
      return std::unexpected(devices.error());
    }
    for (auto& d : *devices) {
      if (ble_address_matches(ble_address_text(d->address()), address)) {
        stop_scan_quietly(adapter);
        return d;
      }
    }
    if (Clock::now() > deadline) {
      stop_scan_quietly(adapter);
      return std::unexpected("Bluetooth-принтер не найден или выключен");
    }
    niimbot_pause(t.scan_poll);
  }
}

std::expected<void, std::string> connect_device(BlePeripheral& device) {
  auto attempt = device.connect();
  // Two layers of result: an empty outer one means the time ran out, while an inner error means
  // the connect itself failed.
  auto result = attempt->wait_for(niimbot_timings().connect_timeout);
  if (!result) {
    // A connect that succeeded late would hold the printer and make the next
    // attempt find it busy.
    attempt->cancel();
    (void)device.disconnect();
    return std::unexpected("Таймаут подключения к принтеру");
  }
  if (!*result) return std::unexpected("Не удалось подключиться к принтеру: " + result->error());
  return {};
}

// The connect packet goes out raw and is followed by a fixed pause instead of a wait for a reply.
// Each later command must be answered with its own reply code before the next is sent, and the
// first failure ends the handshake. An info reply is 0x40 plus the key, so key 0x08 is answered by
// 0x48.
std::expected<void, std::string> handshake(const NiimbotSession& s) {
  if (auto w = ble_write_chunked(s, CONNECT_PACKET); !w) return w;
  niimbot_pause(niimbot_timings().connect_packet_pause);
  const std::uint8_t one[] = {0x01};
  if (auto r = niimbot_send_command(s, CMD_QUERY_STATUS, one, 0xB5); !r)
    return std::unexpected(r.error());
  for (auto key : NIIMBOT_INFO_KEYS) {
    const std::uint8_t data[] = {key};
    if (auto r = niimbot_send_command(s, CMD_GET_INFO, data, static_cast<std::uint8_t>(CMD_GET_INFO + key));
        !r)
      return std::unexpected(r.error());
  }
  const std::uint8_t four[] = {0x04};
  if (auto r = niimbot_send_command(s, CMD_HEARTBEAT, four, 0xD9); !r) return std::unexpected(r.error());
  return {};
}

// Everything after the device is connected; the caller disconnects on failure.
std::expected<std::shared_ptr<NiimbotSession>, std::string> open_session(
    std::shared_ptr<BlePeripheral> device, std::string_view address) {
  if (auto d = device->discover_services(); !d) return std::unexpected("Bluetooth: " + d.error());
  auto chars = device->characteristics();
  // unique removes only neighbouring duplicates, hence the sort. The sorted order also settles
  // which characteristic wins when several are equally suitable.
  std::sort(chars.begin(), chars.end());
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
  if (chars.empty())
    return std::unexpected(
        "Принтер занят другой программой — закройте старую «Морвейн» или приложение NIIMBOT и повторите");
  auto chosen = choose_write_characteristic(chars);
  if (!chosen) return std::unexpected("У принтера не найдена характеристика для записи");
  auto s = std::make_shared<NiimbotSession>();
  s->address = std::string(address);
  s->peripheral = device;
  s->characteristic = *chosen;
  if (notifies(*chosen)) {
    if (auto sub = device->subscribe(*chosen); !sub) return std::unexpected("Bluetooth: " + sub.error());
    auto stream = device->notifications();
    if (!stream) return std::unexpected("Bluetooth: " + stream.error());
    // The task holds shares of the stream, the reply list and the notifier, but not of the
    // session, so a running reader does not keep the session alive.
    niimbot_spawn([stream = *stream, replies = s->replies, notifier = s->reply_notifier] {
      niimbot_notification_reader(stream, replies, notifier);
    });
  }
  if (auto h = handshake(*s); !h) return std::unexpected(h.error());
  return s;
}

}  // namespace

std::string ble_address_text(const platform::BleAddress& a) {
  // 17 characters and the terminating zero.
  char out[18];
  std::snprintf(out, sizeof out, "%02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
  return out;
}

bool ble_address_matches(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // The sizes are compared first because this form of std::equal reads as many characters from b
  // as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::expected<std::shared_ptr<platform::BleAdapter>, std::string> niimbot_adapter() {
  auto adapters = platform::ble_adapters();
  if (!adapters) return std::unexpected("Bluetooth недоступен: " + adapters.error());
  if (adapters->empty()) return std::unexpected("На компьютере не найден Bluetooth-адаптер");
  return adapters->front();
}

std::optional<BleCharacteristic> choose_write_characteristic(const std::vector<BleCharacteristic>& chars) {
  auto first = [&](auto pred) -> std::optional<BleCharacteristic> {
    auto it = std::find_if(chars.begin(), chars.end(), pred);
    return it == chars.end() ? std::nullopt : std::optional(*it);
  };
  // The outer loop runs over the preferred UUIDs, so their order beats the order of chars: a
  // device offering both the second and the third gets the second, wherever they stand in the
  // list.
  for (const auto& uuid : NIIMBOT_WRITE_UUIDS)
    if (auto c = first([&](const auto& ch) { return writable(ch) && notifies(ch) && ch.uuid == uuid; }))
      return c;
  if (auto c = first([](const auto& ch) { return writable(ch) && notifies(ch); })) return c;
  return first([](const auto& ch) { return writable(ch); });
}

std::expected<std::shared_ptr<NiimbotSession>, std::string> niimbot_connect(std::string_view address) {
  auto adapter = niimbot_adapter();
  if (!adapter) return std::unexpected(adapter.error());
  auto device = find_device(**adapter, address);
  if (!device) return std::unexpected(device.error());
  if (auto c = connect_device(**device); !c) return std::unexpected(c.error());
  auto session = open_session(*device, address);
  // From here on the device is connected, so a failed discovery, subscription or handshake must
  // release it, or the printer would stay occupied.
  if (!session) (void)(*device)->disconnect();
  return session;
}

}  // namespace morvane
