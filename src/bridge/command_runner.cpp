/*
 * Looks a command up, hands it to the pool or the main loop as a task, and blocks the calling
 * thread until the answer comes back through a promise.
 */
#include "bridge/command_runner.h"

#include <future>

namespace morvane::bridge {

namespace {

// A handler must answer with a value; anything thrown becomes an error text.
CommandAnswer run_guarded(const Command& c, const nlohmann::json& args) {
  // An exception let through here would leave the promise without a value and escape into the
  // thread that runs the task.
  try {
    return c.run(args);
  } catch (const std::exception& e) {
    return std::unexpected(std::string("command failed: ") + e.what());
  } catch (...) {
    return std::unexpected(std::string("command failed"));
  }
}

}  // namespace

CommandRunner::CommandRunner(CommandTable table, std::function<void(std::function<void()>)> post_to_main,
                             std::size_t task_threads)
    : table_(std::move(table)), post_to_main_(std::move(post_to_main)), pool_(task_threads) {}

// The caller waits for the task, so it must not be the thread that has to run it.
CommandAnswer CommandRunner::run(std::string_view name, nlohmann::json args) {
  const Command* c = find_command(table_, name);
  if (!c) return std::unexpected("command not found: " + std::string(name));
  auto done = std::make_shared<std::promise<CommandAnswer>>();
  auto answer = done->get_future();
  // std::function needs a copyable callable and a promise cannot be copied, hence the shared
  // pointers. c points into table_, which does not change after construction.
  auto task = [c, args = std::make_shared<const nlohmann::json>(std::move(args)), done] {
    done->set_value(run_guarded(*c, *args));
  };
  // Without a post_to_main_ function, inline commands go to the pool too.
  if (c->mode == CommandMode::task || !post_to_main_)
    pool_.submit(std::move(task));
  else
    post_to_main_(std::move(task));
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::unexpected(std::string("the program is shutting down"));
  }
}

}  // namespace morvane::bridge
