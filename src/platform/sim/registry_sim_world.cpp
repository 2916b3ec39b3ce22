// Simulation (platform/sim) of platform/registry.h: the hive file, locked
// through platform/file_lock.h.
// registry.json: reading, the locked read-change-write step, and matching
// key paths and value names without regard to case.
#include <mutex>

#include "platform/file_lock.h"
#include "platform/fs.h"
#include "platform/sim/registry_sim.h"
#include "platform/sim/registry_sim_model.h"
#include "platform/sim/world_json.h"
#include "platform/world.h"
#include "text/utf16.h"

namespace morvane::platform::sim {

namespace {

std::mutex g_hive_mutex;

// Windows folds registry names to upper case; the letters a person or the
// program is likely to write are enough here.
char16_t fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return static_cast<char16_t>(c - 32);
  if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 32);
  if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 80);
  return c;
}

std::u16string folded(std::string_view name) {
  std::u16string out = utf8_to_utf16(name);
  for (auto& c : out) c = fold(c);
  return out;
}

// The program and the tool never interleave their read-change-write steps:
// both hold registry.lock meanwhile. Without the lock file (an unwritable
// folder) the step goes on unlocked, as the writes fail there anyway.
std::unique_ptr<FileLock> lock_hive() {
  auto lock = lock_file_exclusive(world_path("registry.lock"));
  return lock ? std::move(*lock) : nullptr;
}

}  // namespace

std::string registry_json_path() { return world_path("registry.json"); }

json registry_read_world() {
  auto text = read_file(registry_json_path());
  json world = text ? json::parse(*text, nullptr, false) : json();
  if (!world.is_object()) world = json::object();
  if (!world.contains("keys") || !world["keys"].is_object()) world["keys"] = json::object();
  if (!world.contains("faults") || !world["faults"].is_object()) world["faults"] = json::object();
  return world;
}

std::expected<void, std::string> registry_check_world() {
  return check_world_object(registry_json_path(), {{"keys", json::value_t::object}, {"faults", json::value_t::object}});
}

std::expected<void, std::string> registry_write_world(const json& world) {
  return world_write_atomic(registry_json_path(), world.dump(2) + "\n");
}

bool registry_update(const std::function<bool(json& world)>& change) {
  std::lock_guard guard(g_hive_mutex);
  auto lock = lock_hive();
  json world = registry_read_world();
  if (!change(world)) return true;
  return registry_write_world(world).has_value();
}

bool same_registry_name(std::string_view a, std::string_view b) { return folded(a) == folded(b); }

std::optional<std::string> find_key_entry(const json& world, std::string_view path) {
  for (const auto& [name, _] : world["keys"].items())
    if (same_registry_name(name, path)) return name;
  return std::nullopt;
}

bool key_exists(const json& world, std::string_view path) {
  if (path.empty() || find_key_entry(world, path)) return true;
  const std::u16string prefix = folded(path) + u"\\";
  for (const auto& [name, _] : world["keys"].items())
    if (folded(name).starts_with(prefix)) return true;
  return false;
}

std::optional<std::string> find_value_name(const json& key, std::string_view name) {
  if (!key.is_object()) return std::nullopt;
  for (const auto& [stored, _] : key.items())
    if (same_registry_name(stored, name)) return stored;
  return std::nullopt;
}

bool key_denied(const json& world, std::string_view path) {
  const auto& deny = world["faults"].value("deny", json::array());
  if (!deny.is_array()) return false;
  for (const auto& d : deny)
    if (d.is_string() && same_registry_name(d.get<std::string>(), path)) return true;
  return false;
}

bool hive_read_only(const json& world) {
  const auto& f = world["faults"];
  return f.contains("read_only") && f["read_only"].is_boolean() && f["read_only"].get<bool>();
}

}  // namespace morvane::platform::sim
