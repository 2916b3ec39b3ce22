/*
 * Turns a command's JSON arguments into typed values or an error text. A table row wraps its body
 * so that each run builds a CommandArgs over the incoming JSON; the body then asks for one key at
 * a time, and every reader goes through the same lookup before it checks the type. A reader only
 * returns its error, so the body has to pass it on to end the command.
 */
#include "app/command_args.h"

namespace morvane {

namespace {

constexpr const char* kMissing = "missing required key";

}  // namespace

const nlohmann::json* CommandArgs::find(std::string_view key) const {
  // Arguments that are not an object count as having no keys, so a required key is reported as
  // missing. The pointer returned leads into the caller's JSON and is valid only while that JSON
  // lives.
  if (!args_.is_object()) return nullptr;
  const auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

bridge::Command row(const char* name, bridge::CommandMode mode, CommandBody body) {
  return {name, mode,
          [name, body = std::move(body)](const nlohmann::json& args) { return body(CommandArgs(name, args)); }};
}

std::string CommandArgs::error(std::string_view key, std::string_view why) const {
  return "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + std::string(why);
}

std::expected<nlohmann::json, std::string> CommandArgs::value(std::string_view key) const {
  const nlohmann::json* v = find(key);
  if (!v) return std::unexpected(error(key, kMissing));
  return *v;
}

std::expected<std::string, std::string> CommandArgs::text(std::string_view key) const {
  const nlohmann::json* v = find(key);
  if (!v) return std::unexpected(error(key, kMissing));
  // A key holding null is present, so it fails here as a wrong type, not as missing.
  if (!v->is_string()) return std::unexpected(error(key, "expected a string"));
  return v->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> CommandArgs::optional_text(std::string_view key) const {
  const nlohmann::json* v = find(key);
  if (!v || v->is_null()) return std::optional<std::string>();
  if (!v->is_string()) return std::unexpected(error(key, "expected a string or null"));
  return std::optional<std::string>(v->get<std::string>());
}

std::expected<double, std::string> CommandArgs::number(std::string_view key) const {
  const nlohmann::json* v = find(key);
  if (!v) return std::unexpected(error(key, kMissing));
  // Integers pass too: 40 is read as 40.0.
  if (!v->is_number()) return std::unexpected(error(key, "expected a number"));
  return v->get<double>();
}

std::expected<bool, std::string> CommandArgs::flag(std::string_view key) const {
  const nlohmann::json* v = find(key);
  if (!v) return std::unexpected(error(key, kMissing));
  if (!v->is_boolean()) return std::unexpected(error(key, "expected a boolean"));
  return v->get<bool>();
}

std::expected<Settings, std::string> CommandArgs::settings(std::string_view key) const {
  const nlohmann::json* v = find(key);
  if (!v) return std::unexpected(error(key, kMissing));
  auto s = settings_from_json(*v);
  // The decoder's own text becomes the reason, after the command and key.
  if (!s) return std::unexpected(error(key, s.error()));
  return s;
}

std::expected<StatsQuery, std::string> CommandArgs::stats_query(std::string_view key) const {
  const nlohmann::json* v = find(key);
  if (!v) return std::unexpected(error(key, kMissing));
  auto q = deserialize_stats_query(*v);
  if (!q) return std::unexpected(error(key, "expected {period, marketplace} or [period, marketplace] as strings"));
  return *q;
}

}  // namespace morvane
