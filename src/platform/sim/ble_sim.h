// The simulated Bluetooth LE world behind platform/ble.h on this machine.
//
// `ble/devices.json` under the platform folder describes the computer's
// adapter and the peripherals in reach; it is read again at every adapter
// lookup, so a test or a person can change it while the program runs:
//
//   {"adapters": 1,                       // 0: the computer has no adapter
//    "adapters_error": "", "scan_error": "", "stop_error": "", "list_error": "",
//    "devices": [{
//      "address": "AA:BB:CC:DD:EE:01", "name": "B21-0001",   // no "name": none advertised
//      "niimbot": true,                    // speaks the NIIMBOT packet protocol
//      "advertising": true, "appear_after_ms": 0, "appear_after_lists": 0,
//      "properties_error": "",
//      "connect_error": "", "connect_delay_ms": 0, "connect_hang": false,
//      "discover_error": "", "subscribe_error": "", "notifications_error": "",
//      "write_error": "", "mtu": 247,
//      "characteristics": [{"uuid": "...", "service": "...", "properties": 28}],
//      "ignore": {"0x23": 1},          // command -> times it goes unanswered
//      "bad_tail": {"0xA5": 1},        // command -> times its reply has a broken tail
//      "link_loss": {"0x85": 3},       // command -> times handled before the link drops at it
//      "reply_prefix": "5555B503",     // hex bytes sent in front of every reply
//      "reply_split_after": 1,         // every reply notification is cut after this byte
//      "unfinished_polls": 0}]}        // print status answers "not finished" this often
//
// Without "characteristics" a NIIMBOT printer has its usual GATT table (one
// writable, notifying characteristic). The printer answers every command that
// expects a reply with its reply code; notifications carry at most mtu - 3
// bytes and longer writes fail. The fault counters run down over the process's
// life, across connections. A printer holds one connection at a time; a second
// central gets a connection without characteristics.
//
// Every finished label goes to `ble/printed/`: label-NNNN.png (the bitmap
// rebuilt from the row packets, greyscale, black 0), label-NNNN.bin (every byte the
// printer received for it, the handshake included on a new connection) and
// label-NNNN.json (address, size, density, label type, protocol errors seen).
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace morvane::platform::sim {

struct SimCharacteristic {
  std::string uuid;
  std::string service;
  std::uint8_t properties = 0;
};

struct SimDevice {
  std::string address;
  std::optional<std::string> name;
  bool niimbot = true;
  bool advertising = true;
  int appear_after_ms = 0;
  // Listed from this listing of a scan on (the first is 1): a printer that
  // comes into reach after so many looks, whatever the clock says.
  int appear_after_lists = 0;
  std::string properties_error;
  std::string connect_error;
  int connect_delay_ms = 0;
  bool connect_hang = false;
  std::string discover_error;
  std::string subscribe_error;
  std::string notifications_error;
  std::string write_error;
  int mtu = 247;
  std::optional<std::vector<SimCharacteristic>> characteristics;
  std::map<std::uint8_t, int> ignore;
  std::map<std::uint8_t, int> bad_tail;
  std::map<std::uint8_t, int> link_loss;
  std::vector<std::uint8_t> reply_prefix;
  int reply_split_after = 0;
  int unfinished_polls = 0;
};

struct SimBleConfig {
  int adapters = 1;
  std::string adapters_error;
  std::string scan_error;
  std::string stop_error;
  std::string list_error;
  std::vector<SimDevice> devices;
};

// The GATT table of a NIIMBOT printer when devices.json names none.
std::vector<SimCharacteristic> sim_niimbot_gatt();

// devices.json as records; a missing file is the default world (one adapter,
// no devices); a damaged one, or one that cannot be read, is an error.
std::expected<SimBleConfig, std::string> sim_ble_config_from_json(const nlohmann::json& j);
nlohmann::json sim_ble_config_to_json(const SimBleConfig& c);
std::expected<SimBleConfig, std::string> load_sim_ble_config();
std::expected<void, std::string> save_sim_ble_config(const SimBleConfig& c);

// What a simulated printer went through in this process (for tests).
struct SimPrinterStatus {
  int connects = 0;     // connections it accepted
  bool held = false;    // a central holds it now
  int labels = 0;       // labels it printed
  std::vector<std::size_t> writes;  // the length of every write it received
};
SimPrinterStatus sim_printer_status(const std::string& address);
// The printer drops its link now, as when it goes out of reach (for tests).
void sim_drop_link(const std::string& address);
// Scans started and not stopped on the simulated adapter, in this process.
int sim_active_scans();

// One label in ble/printed/.
struct SimPrintedLabel {
  std::string base;  // path without extension: ".png", ".bin", ".json" complete it
  std::string address;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height, 1 black
  std::vector<std::uint8_t> transcript;
  nlohmann::json meta;
  // Why the label's files could not be read (a half-written .json or .png);
  // empty when they were.
  std::string problem;
};
// The printed labels in the order they were printed.
std::vector<SimPrintedLabel> sim_printed_labels();

}  // namespace morvane::platform::sim
