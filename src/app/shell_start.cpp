#include "app/shell_start.h"

#include <atomic>
#include <cstdlib>

#include "app/command_surface.h"
#include "platform/desktop.h"
#include "platform/fs.h"
#include "platform/single_instance.h"
#include "platform/thread.h"
#include "shell/app_bridge.h"
#include "shell/headless_shell.h"

namespace morvane {

void quit_app(shell::App& app) {
  stop_background_scanner();
  app.exit(0);
}

void on_second_instance(shell::App& app) { app.show_main_window(); }

bool hide_on_close(shell::App& app, WindowEvent event) {
  if (event != WindowEvent::close_requested) return false;
  app.hide_main_window();
  return true;
}

namespace {
std::atomic<std::shared_ptr<shell::App>>& current_app() {
  static std::atomic<std::shared_ptr<shell::App>> app;
  return app;
}
}  // namespace

void on_interrupt_request() {
  auto app = current_app().load();
  if (!app) std::_Exit(0);  // nothing started yet that needs to stop
  app->post([app] { quit_app(*app); });
}

int run_shell(std::shared_ptr<Core> core, const shell::AppContext& ctx, const std::vector<std::string>& args) {
  auto app = std::make_shared<shell::HeadlessShell>();
  platform::SecondLaunch me{args, platform::current_dir()};
  auto guard = platform::acquire_single_instance(ctx.identifier, me, [app](platform::SecondLaunch) {
    app->post([app] { on_second_instance(*app); });
  });
  if (!guard) platform::fatal("error while running the application: " + guard.error());
  if (guard->role == platform::InstanceRole::handed_over) return 0;

  current_app().store(app);
  auto bridge = shell::start_app_bridge(app, command_surface(core, app), ctx);
  if (!bridge) platform::fatal("error while running the application: " + bridge.error());
  if (auto r = setup_app(app, core, args); !r) platform::fatal("failed to set up the application: " + r.error());
  platform::record_action("shell", {{"do", "ready"}});
  int code = app->run_event_loop();
  shell::stop_app_bridge(**bridge);
  return code;
}

}  // namespace morvane
