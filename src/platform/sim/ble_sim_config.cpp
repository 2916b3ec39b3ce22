// Simulation (platform/sim) of platform/ble.h's world: reading and writing
// ble/devices.json, read and written through the file layer.
#include <cstdio>

#include "platform/fs.h"
#include "platform/sim/ble_sim.h"
#include "platform/world.h"

namespace morvane::platform::sim {

namespace {

using nlohmann::json;

const char* kDevicesFile = "ble/devices.json";

// A value of the wrong type counts as missing, and so does a key looked up in something that is no
// object. int_or() and bool_or() follow the same rule, so a mistyped number or flag silently keeps
// its default.
std::string text_or(const json& j, const char* key, std::string fallback = "") {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

int int_or(const json& j, const char* key, int fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

bool bool_or(const json& j, const char* key, bool fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Takes one or two digits in either case, with or without 0x, so the value fits a byte. "0xA5"
// gives 10 * 16 + 5 = 165; "0x" alone or three digits give nothing.
std::optional<std::uint8_t> hex_byte(std::string_view s) {
  if (s.starts_with("0x") || s.starts_with("0X")) s.remove_prefix(2);
  if (s.empty() || s.size() > 2) return std::nullopt;
  unsigned v = 0;
  for (char c : s) {
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return static_cast<std::uint8_t>(v);
}

// Spaces and colons may separate the digits: "55 55:B5 03" gives four bytes, and empty text
// validly gives none. A leading 0x is refused, because hex_byte() strips that pair down to
// nothing.
std::expected<std::vector<std::uint8_t>, std::string> hex_bytes(std::string_view s) {
  std::vector<std::uint8_t> out;
  std::string digits;
  for (char c : s)
    if (c != ' ' && c != ':') digits += c;
  if (digits.size() % 2) return std::unexpected("odd number of hex digits: " + std::string(s));
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    auto b = hex_byte(std::string_view(digits).substr(i, 2));
    if (!b) return std::unexpected("not hex: " + std::string(s));
    out.push_back(*b);
  }
  return out;
}

std::string hex_text(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char pair[3];
  for (auto b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    out += pair;
  }
  return out;
}

// Stricter than the plain fields: a missing key means no entries, but another type or one bad
// entry is an error.
std::expected<std::map<std::uint8_t, int>, std::string> command_counts(const json& d, const char* key) {
  std::map<std::uint8_t, int> out;
  auto it = d.find(key);
  if (it == d.end()) return out;
  if (!it->is_object()) return std::unexpected(std::string(key) + " must be an object");
  for (auto& [k, v] : it->items()) {
    auto cmd = hex_byte(k);
    if (!cmd || !v.is_number_integer())
      return std::unexpected(std::string(key) + ": bad entry " + k);
    // Spellings of the same byte, such as "0xA5" and "A5", share one entry, and the later one in
    // iteration order wins.
    out[*cmd] = v.get<int>();
  }
  return out;
}

json counts_json(const std::map<std::uint8_t, int>& m) {
  // Starts as an object so that an empty map comes out as {}; command_counts() would refuse a
  // null.
  json out = json::object();
  for (auto [cmd, n] : m) out["0x" + hex_text({cmd})] = n;
  return out;
}

std::expected<std::vector<SimCharacteristic>, std::string> characteristics_from(const json& a) {
  if (!a.is_array()) return std::unexpected("characteristics must be an array");
  std::vector<SimCharacteristic> out;
  for (const auto& c : a) {
    // The UUIDs are not checked here; gatt_of() later leaves out entries that do not parse. Only
    // the low 8 bits of properties are kept, so 284 becomes 28.
    SimCharacteristic ch{text_or(c, "uuid"), text_or(c, "service"),
                         static_cast<std::uint8_t>(int_or(c, "properties", 0))};
    out.push_back(std::move(ch));
  }
  return out;
}

// Plain fields fall back to their defaults, while a malformed table, counter list or prefix fails
// the device.
std::expected<SimDevice, std::string> device_from(const json& d) {
  if (!d.is_object()) return std::unexpected("a device must be an object");
  SimDevice s;
  s.address = text_or(d, "address");
  // A missing name, or one that is no string, stays unset, which is not the same as an empty name.
  if (auto it = d.find("name"); it != d.end() && it->is_string()) s.name = it->get<std::string>();
  s.niimbot = bool_or(d, "niimbot", true);
  s.advertising = bool_or(d, "advertising", true);
  s.appear_after_ms = int_or(d, "appear_after_ms", 0);
  s.appear_after_lists = int_or(d, "appear_after_lists", 0);
  s.properties_error = text_or(d, "properties_error");
  s.connect_error = text_or(d, "connect_error");
  s.connect_delay_ms = int_or(d, "connect_delay_ms", 0);
  s.connect_hang = bool_or(d, "connect_hang", false);
  s.discover_error = text_or(d, "discover_error");
  s.subscribe_error = text_or(d, "subscribe_error");
  s.notifications_error = text_or(d, "notifications_error");
  s.write_error = text_or(d, "write_error");
  s.mtu = int_or(d, "mtu", 247);
  // The key's presence counts: [] means a device without characteristics, whereas leaving it out
  // lets gatt_of() choose the table.
  if (auto it = d.find("characteristics"); it != d.end()) {
    auto chars = characteristics_from(*it);
    if (!chars) return std::unexpected(chars.error());
    s.characteristics = std::move(*chars);
  }
  // The pairs hold pointers into s, so the loop fills the three maps in place.
  for (auto [key, field] : {std::pair{"ignore", &s.ignore}, std::pair{"bad_tail", &s.bad_tail},
                            std::pair{"link_loss", &s.link_loss}}) {
    auto counts = command_counts(d, key);
    if (!counts) return std::unexpected(counts.error());
    *field = std::move(*counts);
  }
  auto prefix = hex_bytes(text_or(d, "reply_prefix"));
  if (!prefix) return std::unexpected(prefix.error());
  s.reply_prefix = std::move(*prefix);
  s.reply_split_after = int_or(d, "reply_split_after", 0);
  s.unfinished_polls = int_or(d, "unfinished_polls", 0);
  return s;
}

// Counterpart of device_from(): defaults are written out too, and only an unset name or table is
// left out, so that it is still unset when read back.
json device_to(const SimDevice& s) {
  json d = json::object();
  d["address"] = s.address;
  if (s.name) d["name"] = *s.name;
  d["niimbot"] = s.niimbot;
  d["advertising"] = s.advertising;
  d["appear_after_ms"] = s.appear_after_ms;
  d["appear_after_lists"] = s.appear_after_lists;
  d["properties_error"] = s.properties_error;
  d["connect_error"] = s.connect_error;
  d["connect_delay_ms"] = s.connect_delay_ms;
  d["connect_hang"] = s.connect_hang;
  d["discover_error"] = s.discover_error;
  d["subscribe_error"] = s.subscribe_error;
  d["notifications_error"] = s.notifications_error;
  d["write_error"] = s.write_error;
  d["mtu"] = s.mtu;
  if (s.characteristics) {
    json a = json::array();
    for (const auto& c : *s.characteristics)
      a.push_back({{"uuid", c.uuid}, {"service", c.service}, {"properties", c.properties}});
    d["characteristics"] = a;
  }
  d["ignore"] = counts_json(s.ignore);
  d["bad_tail"] = counts_json(s.bad_tail);
  d["link_loss"] = counts_json(s.link_loss);
  d["reply_prefix"] = hex_text(s.reply_prefix);
  d["reply_split_after"] = s.reply_split_after;
  d["unfinished_polls"] = s.unfinished_polls;
  return d;
}

}  // namespace

// The first entry is the standard device name (0x2A00) in the generic access service (0x1800),
// with the read bit only. In the second, 0x3E is the sum of the GATT bits read 0x02, write without
// response 0x04, write 0x08, notify 0x10 and indicate 0x20.
std::vector<SimCharacteristic> sim_niimbot_gatt() {
  return {
      {"00002a00-0000-1000-8000-00805f9b34fb", "00001800-0000-1000-8000-00805f9b34fb", 0x02},
      {"bef8d6c9-9c21-4c9e-b632-bd58c1009f9f", "e7810a71-73ae-499d-8c15-faa9aef0c3f2", 0x3E},
  };
}

std::expected<SimBleConfig, std::string> sim_ble_config_from_json(const json& j) {
  if (!j.is_object()) return std::unexpected("devices.json must hold an object");
  SimBleConfig c;
  c.adapters = int_or(j, "adapters", 1);
  c.adapters_error = text_or(j, "adapters_error");
  c.scan_error = text_or(j, "scan_error");
  c.stop_error = text_or(j, "stop_error");
  c.list_error = text_or(j, "list_error");
  // Without the key the list is empty; one malformed device fails the whole configuration instead
  // of being skipped.
  if (auto it = j.find("devices"); it != j.end()) {
    if (!it->is_array()) return std::unexpected("devices must be an array");
    for (const auto& d : *it) {
      auto dev = device_from(d);
      if (!dev) return std::unexpected(dev.error());
      c.devices.push_back(std::move(*dev));
    }
  }
  return c;
}

json sim_ble_config_to_json(const SimBleConfig& c) {
  json j = json::object();
  j["adapters"] = c.adapters;
  j["adapters_error"] = c.adapters_error;
  j["scan_error"] = c.scan_error;
  j["stop_error"] = c.stop_error;
  j["list_error"] = c.list_error;
  j["devices"] = json::array();
  for (const auto& d : c.devices) j["devices"].push_back(device_to(d));
  return j;
}

std::expected<SimBleConfig, std::string> load_sim_ble_config() {
  const std::string path = world_path(kDevicesFile);
  auto text = read_file(path);
  if (!text) {
    if (text.error().not_found) return SimBleConfig{};
    return std::unexpected(path + ": " + text.error().text());
  }
  // With exceptions off, a syntax error yields a discarded value, which must be caught before the
  // value is used.
  json j = json::parse(*text, nullptr, false);
  if (j.is_discarded()) return std::unexpected(path + ": not valid JSON");
  auto c = sim_ble_config_from_json(j);
  // The path goes in front because the errors from the parsing functions do not name the file's
  // location.
  if (!c) return std::unexpected(path + ": " + c.error());
  return c;
}

// Writes only what the record knows, so loading and saving drops unknown keys and turns mistyped
// plain values into defaults. Lookups, scans and listings load the file anew and see the change;
// SimPeripheral objects already handed out keep their copy of the old record.
std::expected<void, std::string> save_sim_ble_config(const SimBleConfig& c) {
  const std::string path = world_path(kDevicesFile);
  if (auto r = world_write_atomic(path, sim_ble_config_to_json(c).dump(2) + "\n"); !r)
    return std::unexpected("cannot replace " + path + ": " + r.error());
  return {};
}

}  // namespace morvane::platform::sim
