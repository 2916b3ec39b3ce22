#include <algorithm>

#include "app/autostart.h"
#include "app/idle_status.h"
#include "app/shell_start.h"
#include "app/update_wiring.h"
#include "ozon/host_registration.h"
#include "ozon/ozon_pipe_server.h"
#include "platform/observe.h"
#include "platform/thread.h"
#include "scan/scan_hook.h"
#include "wbdb/wb_discovery.h"

namespace morvane {

namespace {

bool started_hidden(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--autostart") != args.end();
}

void start_thread(const char* what, std::function<void()> body) {
  if (auto r = platform::spawn_detached(std::move(body)); !r)
    platform::fatal(std::string("failed to spawn the ") + what + " thread: " + r.error());
}

}  // namespace

void stop_background_scanner() { stop_scanner(); }

void on_tray_menu_event(shell::App& app, const std::string& item) {
  platform::observe_tray("menu:" + item);
  if (item == "open") app.show_main_window();
  if (item == "quit") quit_app(app);
}

std::expected<void, std::string> setup_app(std::shared_ptr<shell::App> app, std::shared_ptr<Core> core,
                                           const std::vector<std::string>& args) {
  core->app.set(app);
  shell::App::Tray tray{"Морвейн — слушает сканер",
                        {{"open", "Открыть «Морвейн»"}, {"quit", "Выход"}},
                        [app](const std::string& item) { on_tray_menu_event(*app, item); }};
  if (auto r = app->create_tray(std::move(tray)); !r) return std::unexpected(r.error());
  ozon::register_native_host();
  start_thread("Ozon pipe server", [core] { ozon_pipe_thread_start(core); });
  {
    // The entry follows the setting; a failure here is reported by the next save.
    std::lock_guard lock(core->settings.mutex);
    (void)sync_autostart(core->settings.value.autostart);
  }
  if (!started_hidden(args)) app->show_main_window();
  start_thread("WB database discovery", [core] { wb_db_discovery(core, wb_idle_status); });
  if (core->settings_copy().background) start_scanner(core);
  start_update_checks(core);
  return {};
}

}  // namespace morvane
