#include "app/setup.h"

#include <algorithm>

#include "app/autostart.h"
#include "app/held_files.h"
#include "app/idle_status.h"
#include "app/shell_start.h"
#include "app/update_wiring.h"
#include "core/fatal.h"
#include "ozon/host_registration.h"
#include "ozon/ozon_pipe_server.h"
#include "platform/observe.h"
#include "platform/stdio.h"
#include "platform/thread.h"
#include "scan/scan_hook.h"
#include "wbdb/wb_discovery.h"

namespace morvane {

namespace {

bool started_hidden(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--autostart") != args.end();
}

// `what` names the thread for the error output, `for_user` in the user's words.
void start_thread(const char* what, const char* for_user, std::function<void()> body) {
  if (auto r = platform::spawn_detached(std::move(body)); !r)
    fatal(std::string("failed to spawn the ") + what + " thread: " + r.error(),
          std::string("«Морвейн» не запустился: не удалось запустить ") + for_user + ".");
}

}  // namespace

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
  // Without a tray the program still listens to the scanner and the
  // extension: the page opens from a second launch. (The Windows tray itself
  // waits for a taskbar that is not there yet, at logon.)
  if (auto r = app->create_tray(std::move(tray)); !r)
    platform::error_output_line("the tray icon could not be made, running without it: " + r.error());
  ozon::register_native_host();
  start_thread("Ozon pipe server", "приём приёмок Ozon", [core] { ozon_pipe_thread_start(core); });
  // The entry follows the setting; a failure here is reported by the next save.
  core->settings.update([](const Settings& held) { (void)sync_autostart(held.autostart); });
  // The user started the update that failed and waits for the program to
  // come back: its page tells them why, also when it comes back hidden.
  if (!started_hidden(args) || !core->update_problem.empty()) app->show_main_window();
  start_held_file_retries(core);
  start_thread("WB database discovery", "поиск базы WB", [core] { wb_db_discovery(core, wb_idle_status); });
  if (core->settings_copy().background) start_scanner(core);
  start_update_checks(core);
  return {};
}

}  // namespace morvane
