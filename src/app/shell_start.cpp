#include "app/shell_start.h"

#include <atomic>
#include <cstdlib>

#include "app/command_surface.h"
#include "app/held_files.h"
#include "app/setup.h"
#include "core/data_dir.h"
#include "core/fatal.h"
#include "platform/observe.h"
#include "platform/desktop_loop.h"
#include "platform/fs.h"
#include "platform/single_instance.h"
#include "platform/stdio.h"
#include "platform/thread.h"
#include "scan/scan_hook.h"
#include "shell/app_bridge.h"
#include "shell/headless_shell.h"
#include "shell/window_shell.h"
#include "updates/setup_outcome.h"

namespace morvane {

void quit_app(shell::App& app) {
  stop_scanner();
  stop_held_file_retries();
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

namespace {

struct RunningShell {
  std::shared_ptr<shell::App> app;
  std::shared_ptr<shell::WindowShell> window;      // none without a screen
  std::shared_ptr<shell::HeadlessShell> headless;  // the shell without a window
  std::function<int()> run_loop;
};

// The window shell where a screen exists, the headless shell otherwise.
RunningShell make_shell(const shell::AppContext& ctx) {
  if (auto desktop = platform::open_desktop()) {
    auto w = std::make_shared<shell::WindowShell>(std::move(desktop), ctx);
    return {w, w, nullptr, [w] { return w->run_event_loop(); }};
  }
  auto h = std::make_shared<shell::HeadlessShell>();
  return {h, nullptr, h, [h] { return h->run_event_loop(); }};
}

}  // namespace

int run_shell(std::shared_ptr<Core> core, const shell::AppContext& ctx, const std::vector<std::string>& args) {
  RunningShell shell = make_shell(ctx);
  auto app = shell.app;
  platform::SecondLaunch me{args, platform::current_dir()};
  auto guard = platform::acquire_single_instance(ctx.identifier, me, [app](platform::SecondLaunch) {
    app->post([app] { on_second_instance(*app); });
  });
  if (!guard)
    fatal("error while running the application: " + guard.error(),
          "«Морвейн» не запустился: не удалось связаться с уже запущенной копией программы. Если она зависла, "
          "закройте её в диспетчере задач и запустите «Морвейн» снова.");
  if (guard->role == platform::InstanceRole::handed_over) return 0;
  // Only the instance that stays takes the setup program's note: a launch
  // that hands over ends at once and would tell nobody. Nothing reads it yet.
  core->update_problem = take_setup_failure_notice(app_data_dir());

  current_app().store(app);
  auto bridge = shell::start_app_bridge(app, command_surface(core), ctx);
  if (!bridge)
    fatal("error while running the application: " + bridge.error(),
          "«Морвейн» не запустился: не удалось открыть связь со страницей программы.");
  if (shell.window) {
    auto made = shell.window->create_main_window((*bridge)->page_url(), (*bridge)->origin(), [app] {
      return hide_on_close(*app, WindowEvent::close_requested);
    });
    // Without a window of its own (no WebView2 in the Windows build) the
    // program keeps its tray and opens the page in the user's default browser.
    if (!made) {
      platform::error_output_line("the main window could not be made, running without it: " + made.error());
      shell.window->open_page_with([bridge = *bridge] { shell::open_page_in_browser(*bridge); });
    }
  } else {
    // No window of our own: the tray's "open", the set-up step's show and a
    // second launch open the page in the user's default browser.
    shell.headless->open_page_with([bridge = *bridge] { shell::open_page_in_browser(*bridge); });
  }
  if (auto r = setup_app(app, core, args); !r)
    fatal("failed to set up the application: " + r.error(),
          "«Морвейн» не запустился: не удалось подготовить программу к работе.");
  platform::observe("shell", {{"do", "ready"}});
  int code = shell.run_loop();
  shell::stop_app_bridge(**bridge);
  return code;
}

}  // namespace morvane
