#include "app/update_wiring.h"

#include <chrono>
#include <thread>

#include "app/command_args.h"
#include "app/shell_start.h"
#include "platform/env.h"
#include "scan/scan_hook.h"

namespace morvane {

namespace {

// How long an installation's end waits for the event loop to end the process.
constexpr auto kLoopEndGrace = std::chrono::seconds(10);

}  // namespace

std::shared_ptr<Updater> program_updater() {
  static const auto updater = std::make_shared<Updater>(built_in_updater_config());
  return updater;
}

InstallHooks program_install_hooks(std::shared_ptr<Core> core) {
  InstallHooks hooks;
  hooks.stop_scanner = [] { stop_scanner(); };
  hooks.start_scanner = [core] { start_scanner(core); };
  // Nothing of the headless shell must be torn down before the installer
  // starts: a failed start leaves the program running as it was.
  hooks.cleanup_before_exit = [] {};
  // The installer waits for this process to end: it ends as the tray's
  // "Выход" ends it, through the event loop, and this task never answers. A
  // loop that does not come round in time is not waited for.
  hooks.end_program = [] {
    on_interrupt_request();
    std::this_thread::sleep_for(kLoopEndGrace);
  };
  const auto& args = platform::command_line();
  if (!args.empty()) hooks.current_args.assign(args.begin() + 1, args.end());
  return hooks;
}

std::vector<bridge::Command> update_commands(std::shared_ptr<Core> core) {
  return {
      row("check_update", bridge::CommandMode::task,
          [core](const CommandArgs&) { return check_update(*program_updater(), core); }),
      row("install_update", bridge::CommandMode::task,
          [core](const CommandArgs&) {
            return install_update(*program_updater(), *core, program_install_hooks(core));
          }),
  };
}

void start_update_checks(std::shared_ptr<Core> core) {
  spawn_update_check_loop(program_updater(), std::move(core), thread_task_runner());
}

}  // namespace morvane
