// Simulation (platform/sim) of platform/registry.h on the file contract.
// platform/registry.h over the simulated hive in registry.json.
#include <atomic>
#include <cstring>

#include "platform/fs.h"
#include "platform/sim/registry_sim.h"
#include "platform/sim/registry_sim_model.h"
#include "platform/registry.h"
#include "text/utf16.h"

namespace morvane::platform {

// Answers the registry calls from the simulated hive: each open, create, query, set or delete
// reads the hive anew, so nothing of it is cached in a handle. A handle carries just the path and
// the access rights it was opened with; rights are checked when it is used, not when it is opened.
// Changes run as a callback inside sim::registry_update, which answers false only when the file
// could not be written, so a refusal decided inside the callback travels out through a captured
// variable.
class RegistryKey {
 public:
  RegistryKey(std::string key_path, std::uint32_t key_access) : path(std::move(key_path)), access(key_access) {}
  const std::string path;
  const std::uint32_t access;
};

namespace {

using sim::json;

std::atomic<int> g_open_handles{0};

void close_key(RegistryKey* key) {
  delete key;
  g_open_handles.fetch_sub(1);
}

// Raises the count that close_key lowers, so two opens of one path count as two handles.
RegistryOpen opened(std::string path, std::uint32_t access) {
  g_open_handles.fetch_add(1);
  return {kErrorSuccess, RegistryKeyHandle(new RegistryKey(std::move(path), access), close_key)};
}

RegistryOpen failed(std::uint32_t error) { return {error, RegistryKeyHandle(nullptr, close_key)}; }

// Every bit of the right must be present: access 0x20019 (KEY_READ) passes for KEY_QUERY_VALUE (1)
// but not for KEY_SET_VALUE (2).
bool may(const RegistryKey& key, std::uint32_t right) { return (key.access & right) == right; }

// The spelling under which a key's values are kept: the entry's when there
// is one, else the path as this handle was opened.
std::string entry_name(const json& world, const RegistryKey& key) {
  return sim::find_key_entry(world, key.path).value_or(key.path);
}

}  // namespace

RegistryOpen registry_open_key(std::string_view path, std::uint32_t access) {
  const json world = sim::registry_read_world();
  // Denial is tested before existence, so a denied path that has no entry still answers access
  // denied, not file not found.
  if (sim::key_denied(world, path)) return failed(kErrorAccessDenied);
  if (!sim::key_exists(world, path)) return failed(kErrorFileNotFound);
  return opened(std::string(path), access);
}

RegistryOpen registry_create_key(std::string_view path, std::uint32_t access) {
  std::uint32_t error = kErrorSuccess;
  const bool written = sim::registry_update([&](json& world) {
    if (sim::key_denied(world, path)) {
      error = kErrorAccessDenied;
      return false;
    }
    // An existing key needs no write, so this comes before the read-only test and creating it
    // again succeeds even in a read-only hive.
    if (sim::key_exists(world, path)) return false;
    if (sim::hive_read_only(world)) {
      error = kErrorAccessDenied;
      return false;
    }
    world["keys"][std::string(path)] = json::object();
    return true;
  });
  // A callback that answered false still yields true here, so this replaces the error only after a
  // failed write.
  if (!written) error = kErrorAccessDenied;
  if (error != kErrorSuccess) return failed(error);
  return opened(std::string(path), access);
}

RegistryQuery registry_query_value(RegistryKey& key, std::u16string_view name, std::uint8_t* buffer,
                                   std::uint32_t capacity) {
  if (!may(key, kKeyQueryValue)) return {kErrorAccessDenied, 0, 0};
  const json world = sim::registry_read_world();
  const auto entry = sim::find_key_entry(world, key.path);
  if (!entry) return {kErrorFileNotFound, 0, 0};
  const json& values = world["keys"][*entry];
  const auto stored = sim::find_value_name(values, utf16_to_utf8(name));
  if (!stored) return {kErrorFileNotFound, 0, 0};
  const sim::ValueBytes v = sim::value_to_bytes(values[*stored]);
  const auto size = static_cast<std::uint32_t>(v.bytes.size());
  // A null buffer asks for type and size alone; a buffer that is too small gets the needed size
  // with kErrorMoreData and is left untouched.
  if (buffer == nullptr) return {kErrorSuccess, v.type, size};
  if (capacity < size) return {kErrorMoreData, v.type, size};
  if (size != 0) std::memcpy(buffer, v.bytes.data(), size);
  return {kErrorSuccess, v.type, size};
}

std::uint32_t registry_set_value(RegistryKey& key, std::u16string_view name, std::uint32_t type,
                                 const std::uint8_t* data, std::uint32_t size) {
  if (!may(key, kKeySetValue)) return kErrorAccessDenied;
  const std::string value_name = utf16_to_utf8(name);
  bool denied = false;
  const bool written = sim::registry_update([&](json& world) {
    if (sim::hive_read_only(world)) {
      denied = true;
      return false;
    }
    // The spelling is looked up inside the locked step. A key that existed only through a key
    // below it has no entry yet, and its first value creates one here.
    json& values = world["keys"][entry_name(world, key)];
    if (!values.is_object()) values = json::object();
    // Keeps the stored spelling of the name, so setting "NAME" over "Name" replaces that value
    // instead of adding a second.
    const std::string stored = sim::find_value_name(values, value_name).value_or(value_name);
    values[stored] = sim::value_from_bytes(type, data, size);
    return true;
  });
  return denied || !written ? kErrorAccessDenied : kErrorSuccess;
}

std::uint32_t registry_delete_value(RegistryKey& key, std::u16string_view name) {
  if (!may(key, kKeySetValue)) return kErrorAccessDenied;
  const std::string value_name = utf16_to_utf8(name);
  std::uint32_t error = kErrorSuccess;
  const bool written = sim::registry_update([&](json& world) {
    if (sim::hive_read_only(world)) {
      error = kErrorAccessDenied;
      return false;
    }
    const auto entry = sim::find_key_entry(world, key.path);
    // A missing key entry and a missing value both end as file not found, and the hive is not
    // rewritten.
    const auto stored = entry ? sim::find_value_name(world["keys"][*entry], value_name) : std::nullopt;
    if (!stored) {
      error = kErrorFileNotFound;
      return false;
    }
    world["keys"][*entry].erase(*stored);
    return true;
  });
  return written ? error : kErrorAccessDenied;
}

namespace sim {
int registry_open_handles() { return g_open_handles.load(); }
}  // namespace sim

}  // namespace morvane::platform
