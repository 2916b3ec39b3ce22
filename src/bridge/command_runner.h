// Runs a command of the table where its mode says: inline commands on the main
// loop thread (one at a time, in the order they arrive there), task commands
// on the pool; the calling thread (a bridge connection) waits for the answer.
#pragma once

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/commands.h"
#include "bridge/task_pool.h"

namespace morvane::bridge {

class CommandRunner {
 public:
  CommandRunner(CommandTable table, std::function<void(std::function<void()>)> post_to_main,
                std::size_t task_threads);

  bool has(std::string_view name) const { return find_command(table_, name) != nullptr; }
  // The command's answer; a name outside the table is refused. The arguments
  // move to the thread that runs the command (never copied).
  CommandAnswer run(std::string_view name, nlohmann::json args);

 private:
  CommandTable table_;
  std::function<void(std::function<void()>)> post_to_main_;
  TaskPool pool_;
};

}  // namespace morvane::bridge
