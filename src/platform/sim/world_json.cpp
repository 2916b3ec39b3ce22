/*
 * Reads a JSON file so that a missing file, an unusable one and a parsed value stay three distinct
 * results. The object check builds on that reader and stops at the first problem; a missing file
 * or an absent member passes.
 */
#include "platform/sim/world_json.h"

#include "platform/fs.h"

namespace morvane::platform::sim {

std::expected<std::optional<nlohmann::json>, std::string> read_world_json(const std::string& path) {
  auto text = read_file(path);
  if (!text) {
    if (text.error().not_found) return std::nullopt;
    return std::unexpected(path + ": " + text.error().text());
  }
  // The last argument turns exceptions off, so malformed text comes back as a discarded value and
  // becomes an ordinary error.
  auto value = nlohmann::json::parse(*text, nullptr, false);
  if (value.is_discarded()) return std::unexpected(path + ": not JSON (half-written?)");
  return value;
}

std::expected<void, std::string> check_world_object(const std::string& path,
                                                    std::initializer_list<WorldMember> members) {
  auto value = read_world_json(path);
  if (!value) return std::unexpected(value.error());
  if (!*value) return {};
  const nlohmann::json& world = **value;
  if (!world.is_object()) return std::unexpected(path + ": not a JSON object");
  for (const auto& [name, kind] : members) {
    auto it = world.find(name);
    if (it != world.end() && it->type() != kind)
      return std::unexpected(path + ": \"" + name + "\" is not " +
                             (kind == nlohmann::json::value_t::array ? "a list" : "an object"));
  }
  return {};
}

}  // namespace morvane::platform::sim
