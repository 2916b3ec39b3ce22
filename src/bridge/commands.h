// The command table the bridge serves: each front-end command by name, whether
// it runs inline (one at a time, in arrival order, on the main loop thread) or
// as a task (on the bridge's small pool), and its handler. The application
// fills the table; the bridge only looks commands up and runs them.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace morvane::bridge {

enum class CommandMode { inline_on_main, task };

// A handler's answer: the result as JSON text (its bytes are sent unchanged,
// so member order is the handler's), or the user-facing error text.
using CommandAnswer = std::expected<std::string, std::string>;

struct Command {
  std::string name;
  CommandMode mode = CommandMode::inline_on_main;
  // args is the "args" object of the request ({} when absent).
  std::function<CommandAnswer(const nlohmann::json& args)> run;
};

using CommandTable = std::vector<Command>;

// The command of that name, or nullptr.
inline const Command* find_command(const CommandTable& table, std::string_view name) {
  for (const auto& c : table)
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace morvane::bridge
