// The user's settings: the record, how JSON becomes a record, validation, and
// the file settings.json (compact, keys in byte order, unknown keys kept).
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace morvane {

// nlohmann::json keeps object keys in a std::map, i.e. byte order of UTF-8.
using Json = nlohmann::json;

struct Settings {
  std::string mode = "windows";
  std::string printer;
  double width = 40.0;
  double height = 30.0;
  std::int64_t density = 3;
  double duplicates = 5.0;
  bool background = true;
  bool autostart = true;
  std::string db_path;
  bool acceptance_only = true;
  double acceptance_window = 120.0;
  bool reaccept_print = true;
  bool test_mode = false;
  std::string ozon_address_format = "shelf";
  bool ozon_print_received = false;
  bool ozon_help_open = true;
  bool vertical = false;
  bool underline_number = false;
  bool print_datetime = false;
  std::string niimbot_address;
  std::string niimbot_name;
  // Keys this version does not know, with their values as read.
  std::map<std::string, Json> extra;

  bool operator==(const Settings&) const = default;
};

// A deep copy (the record owns all its texts).
inline Settings clone_settings(const Settings& s) { return s; }

// A JSON value (a command argument) to a record, or the reader's error text.
std::expected<Settings, std::string> settings_from_json(const Json& value);
// The text of settings.json to a record: leading U+FEFF and white space
// skipped, duplicate known keys refused, nothing but white space after it.
std::expected<Settings, std::string> settings_from_text(std::string_view text);

// The record as a JSON object: the 21 keys and every kept key, byte-sorted.
Json settings_to_json(const Settings& s);
// The snapshot form: the 21 keys in declaration order, then the kept keys.
nlohmann::ordered_json settings_to_ordered_json(const Settings& s);
// The exact bytes of settings.json for a record.
std::string settings_file_text(const Settings& s);

// None when acceptable, else the first problem's message.
std::optional<std::string> validate_settings(const Settings& s);

// The words every failed save of a file begins with.
inline constexpr const char* kSettingsSaveFailed = "Не удалось сохранить настройки: ";

// The change from `before` to `after` laid onto `base`: every key (of the 21
// and of the kept ones) that `after` holds otherwise than `before` takes its
// value from `after` (a kept key that `after` dropped is dropped), every
// other key keeps `base`'s value. For a save made on a record that stood in
// for a file that could not be read, once the file can be.
Settings settings_with_change(const Settings& base, const Settings& before, const Settings& after);

// Writes settings.json in the data folder the way write_json_atomic does. A
// record whose file the settings reader would refuse (a kept key nested too
// deep) is not written: "Не удалось сохранить настройки: " + why, and the old
// file stays.
std::expected<void, std::string> save_settings_file(const Settings& s);

// Makes the path's folder, then writes the compact JSON through
// platform::write_file_replacing, durable: "path.PID-N.tmp" (extension
// replaced, named for this process and write), moved over the path in one
// step; the file layer waits a few seconds for a target that another program
// has open. Errors: "Не удалось сохранить настройки: " + the system's text,
// or + the held file's name for one held throughout; a failed write removes
// its temporary file again (platform::remove_stale_temporaries sweeps a
// killed writer's).
std::expected<void, std::string> write_json_atomic(std::string_view path, const Json& value);

// Compact JSON as the program writes files: keys in byte order, only '"',
// '\' and control characters escaped, floats always with a fraction.
std::string compact_json(const Json& value);

}  // namespace morvane
