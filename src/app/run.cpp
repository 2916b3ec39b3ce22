#include "app/run.h"

#include <cstdio>
#include <cstdlib>

#include "app/shell_start.h"
#include "app/startup.h"
#include "app/startup_data_dir.h"
#include "core/data_dir.h"
#include "core/fatal.h"
#include "ozon/native_host.h"
#include "platform/env.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "printing/print_worker.h"
#include "shell/app_context.h"
#include "text/white_space.h"
#include "wbdb/wb_database.h"

namespace morvane {

namespace {

constexpr std::size_t kContextStack = 8u << 20;

std::optional<std::string> choose_wb_path(const Settings& s) {
  if (!trim_white_space(s.db_path).empty()) return s.db_path;  // as stored, untrimmed
  return locate_wb_db();
}

shell::AppContext context_on_big_stack() {
  shell::AppContext ctx;
  if (!platform::run_on_thread([&] { ctx = shell::build_app_context(bridge::web_assets()); }, kContextStack))
    fatal("unable to create thread with 8MiB stack",
          "«Морвейн» не запустился: не удалось создать поток для подготовки программы.");
  return ctx;
}

// The process simply ends: worker threads keep running to the last moment,
// so no static object may be destroyed under them.
[[noreturn]] void end_process(int code) { platform::exit_process(code); }

}  // namespace

void run() {
  const auto& args = platform::command_line();
  // Host mode touches nothing else: no data folder, settings or statistics.
  if (is_native_host_invocation(args)) end_process(native_host_main());

  // Installed before any thread starts, so every thread inherits the mask.
  platform::on_interrupt(on_interrupt_request);

  remove_crash_leftovers(app_data_dir());
  LoadedSettings loaded = load_settings_at_start(app_data_dir());
  // Ends the process when nothing of the program could work.
  const std::string folder_notice = data_dir_notice_at_start(app_data_dir(), loaded);
  apply_v2_defaults(loaded);
  auto wb = make_wb_database(loaded.settings, choose_wb_path(loaded.settings));
  auto [print_tx, print_rx] = Channel<PrintJob>::create();
  OpenedStats stats = open_stats_at_start();

  HeldAtStart held{loaded.unread ? loaded.notice : "", stats.held ? stats.notice : ""};
  // The folder's notice names the cause of the history's too, once.
  const std::string notice =
      folder_notice.empty() ? join_notices(loaded.notice, stats.notice) : join_notices(folder_notice, loaded.notice);
  auto core = make_core(CoreInit{clone_settings(loaded.settings), std::move(wb), std::move(stats.db),
                                 std::move(print_tx), notice, loaded.unread, std::move(held)});
  auto started = platform::spawn_detached(
      [rx = std::make_shared<Channel<PrintJob>::Receiver>(std::move(print_rx)), core]() mutable {
        print_worker(std::move(*rx), core);
      });
  if (!started)
    fatal("failed to spawn the print worker thread: " + started.error(),
          "«Морвейн» не запустился: не удалось запустить печать этикеток.");

  shell::AppContext ctx = context_on_big_stack();
  end_process(run_shell(core, ctx, args));
}

}  // namespace morvane
