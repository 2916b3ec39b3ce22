// Internal: how the simulated hive finds keys and values in registry.json and
// turns stored values into the bytes a query answers, and back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace morvane::platform::sim {

using nlohmann::json;

// Runs `change` on the hive under a lock shared with every process; the file
// is replaced when `change` answers true. Answers false when it could not be
// written (the caller reports access denied).
bool registry_update(const std::function<bool(json& world)>& change);

// Names compared as Windows compares registry names.
bool same_registry_name(std::string_view a, std::string_view b);

// The entry name under "keys" that matches the path, if one does.
std::optional<std::string> find_key_entry(const json& world, std::string_view path);
// Whether the key exists: its own entry, a key below it, or HKCU itself.
bool key_exists(const json& world, std::string_view path);
// The value name inside a key entry that matches, if one does.
std::optional<std::string> find_value_name(const json& key, std::string_view name);

bool key_denied(const json& world, std::string_view path);
bool hive_read_only(const json& world);

// A stored value as type and bytes.
struct ValueBytes {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> bytes;
};
ValueBytes value_to_bytes(const json& value);
json value_from_bytes(std::uint32_t type, const std::uint8_t* data, std::uint32_t size);

}  // namespace morvane::platform::sim
