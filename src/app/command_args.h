// Reading a command's arguments: the same rules for every command. A
// required argument that is missing or of the wrong JSON type ends the
// command before its body runs, with the shell's argument error naming the
// command and the key.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/commands.h"
#include "core/settings.h"
#include "stats/stats_query.h"

namespace morvane {

class CommandArgs {
 public:
  CommandArgs(std::string_view command, const nlohmann::json& args) : command_(command), args_(args) {}

  std::expected<std::string, std::string> text(std::string_view key) const;
  // Absent or null: none; a string: its text; anything else: the error.
  std::expected<std::optional<std::string>, std::string> optional_text(std::string_view key) const;
  std::expected<double, std::string> number(std::string_view key) const;
  std::expected<bool, std::string> flag(std::string_view key) const;
  // A whole Settings record (missing keys take their defaults).
  std::expected<Settings, std::string> settings(std::string_view key) const;
  std::expected<StatsQuery, std::string> stats_query(std::string_view key) const;
  // The raw value of a key that must be present.
  std::expected<nlohmann::json, std::string> value(std::string_view key) const;

  // "invalid args `key` for command `name`: why"
  std::string error(std::string_view key, std::string_view why) const;

 private:
  const nlohmann::json* find(std::string_view key) const;

  std::string command_;
  const nlohmann::json& args_;
};

// A body that reads its arguments with `CommandArgs` and answers.
using CommandBody = std::function<bridge::CommandAnswer(const CommandArgs&)>;

// The one way a row of the command table is written: its name, where it
// runs, and its body. `name` is a literal; the row keeps the pointer.
bridge::Command row(const char* name, bridge::CommandMode mode, CommandBody body);

}  // namespace morvane
