/*
 * Joins the updater to Core: the command and the periodic loop pass the same callback to a check,
 * which stores the result and sends it as an event. The commands return JSON text, or the
 * updater's error unchanged.
 */
#include <thread>

#include "updates/updates.h"

namespace morvane {

namespace {

// Stores and sends a check's result before any download it starts can end.
Updater::Publish publish_to(Core& core) {
  return [&core](const std::optional<UpdateInfo>& info) {
    // Stored before it is sent, so whoever reads Core on the event finds the new result.
    core.update.set(info);
    emit_update(core, info);
  };
}

}  // namespace

void emit_update(Core& core, const std::optional<UpdateInfo>& info) {
  core.emit("update", serialize_update_info(info ? &*info : nullptr));
}

std::expected<std::string, std::string> check_update(Updater& updater, const std::shared_ptr<Core>& core) {
  auto result = updater.check_for_update(core, publish_to(*core));
  if (!result) return std::unexpected(result.error());
  return serialize_update_info(*result ? &**result : nullptr).dump();
}

std::expected<std::string, std::string> install_update(Updater& updater, Core& core, const InstallHooks& hooks) {
  auto done = updater.install_update(core, hooks);
  if (!done) return std::unexpected(done.error());
  return std::string("null");
}

void update_check_loop(std::shared_ptr<Updater> updater, std::shared_ptr<Core> core) {
  for (;;) {
    (void)updater->check_for_update(core, publish_to(*core));
    std::this_thread::sleep_for(updater->config().check_interval);
  }
}

void spawn_update_check_loop(std::shared_ptr<Updater> updater, std::shared_ptr<Core> core, const TaskRunner& runner) {
  // The task owns both pointers and so keeps the objects alive for a loop that never returns;
  // `runner` must not run it on the calling thread.
  runner([updater = std::move(updater), core = std::move(core)] { update_check_loop(updater, core); });
}

}  // namespace morvane
