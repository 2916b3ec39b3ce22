#include "app/held_files.h"

#include <mutex>
#include <optional>
#include <utility>

#include "app/autostart.h"
#include "app/settings_commands.h"
#include "app/startup.h"
#include "core/data_dir.h"
#include "core/stats_event.h"
#include "platform/address_wait.h"
#include "platform/clock.h"
#include "platform/stdio.h"
#include "platform/thread.h"
#include "stats/stats_store.h"
#include "text/white_space.h"

namespace morvane {

namespace {

bool blank(std::string_view text) { return trim_white_space(text).empty(); }

// Under the settings lock, as every writer of the file: the file's record
// becomes Core's, with the start's one-time step and the WB path this run
// found where the file names none (saved, as the discovery would have). None
// when a save has read the file meanwhile.
std::optional<Settings> take_file_record(Core& core, LoadedSettings& loaded) {
  std::optional<Settings> old;
  core.settings.update([&](Settings& held) {
    if (!core.settings_file_unread) return;
    const bool found_path = blank(loaded.settings.db_path) && !blank(held.db_path);
    if (found_path) loaded.settings.db_path = held.db_path;
    const bool marked = loaded.settings.extra.contains("v2_defaults");
    apply_v2_defaults(loaded);  // saves when the marker is missing
    if (found_path && marked && loaded.may_save) (void)save_settings_file(loaded.settings);
    old = std::exchange(held, clone_settings(loaded.settings));
    core.settings_file_unread = false;
  });
  return old;
}

// Takes the start's notice `was` out of the problem text, `now` in its place.
void replace_start_notice(Core& core, const std::string& was, const std::string& now) {
  core.settings_problem.update([&](std::string& problem) { problem = replace_notice(problem, was, now); });
}

}  // namespace

bool retry_held_settings(const std::shared_ptr<Core>& core) {
  if (!core->settings_file_unread) return false;
  // Read outside every lock: a held file costs the file layer's few seconds.
  LoadedSettings loaded = load_settings_at_start(app_data_dir());
  if (loaded.unread) return true;
  const std::optional<Settings> old = take_file_record(*core, loaded);
  const std::string notice =
      core->held_at_start.update([](HeldAtStart& h) { return std::exchange(h.settings_notice, ""); });
  if (!old) return false;
  const Settings next = core->settings_copy();
  // The entry follows the file; a failure here is reported by the next save.
  if (old->autostart != next.autostart) (void)sync_autostart(next.autostart);
  replace_start_notice(*core, notice, loaded.notice);
  put_settings_in_force(core, *old, next);
  emit_stats_changed(*core);  // the page takes the whole snapshot again on it
  return false;
}

bool retry_held_stats(const std::shared_ptr<Core>& core) {
  const std::string notice = core->held_at_start.copy().stats_notice;
  if (notice.empty()) return false;
  StatsFileOpen file = open_stats_file();
  if (!file.db && file.held) return true;
  if (file.db) {
    const bool taken = core->stats.update([&](SqliteHandle& held) {
      if (held && !copy_event_rows(held.get(), file.db.get())) return false;
      held = std::move(file.db);
      return true;
    });
    if (!taken) return true;  // the rows stay in memory, none of them in the file
  }
  core->held_at_start.update([](HeldAtStart& h) { h.stats_notice.clear(); });
  replace_start_notice(*core, notice, file.notice);
  emit_stats_changed(*core);
  return false;
}

std::shared_ptr<HeldFileRetries> HeldFileRetries::start(std::shared_ptr<Core> core, std::chrono::milliseconds pause) {
  const HeldAtStart held = core->held_at_start.copy();
  if (!core->settings_file_unread && held.stats_notice.empty()) return nullptr;
  auto loop = std::make_shared<HeldFileRetries>();
  if (auto r = platform::spawn_detached([loop, core, pause] { loop->run(core, pause); }); !r) {
    platform::error_output_line("the held files are not tried again: " + r.error());
    return nullptr;
  }
  return loop;
}

void HeldFileRetries::run(const std::shared_ptr<Core>& core, std::chrono::milliseconds pause) {
  for (;;) {
    const bool settings = !stop_ && retry_held_settings(core);
    const bool stats = !stop_ && retry_held_stats(core);
    if ((!settings && !stats) || !pause_unless_stopped(pause)) break;
  }
  ended_ = 1;
  platform::wake_by_address_all(ended_);
}

bool HeldFileRetries::pause_unless_stopped(std::chrono::milliseconds pause) {
  const platform::MonoTime until = platform::mono_now() + pause;
  while (!stop_) {
    const platform::MonoTime now = platform::mono_now();
    if (now >= until) return true;
    platform::wait_on_address(stop_, 0, std::chrono::ceil<std::chrono::milliseconds>(until - now));
  }
  return false;
}

void HeldFileRetries::request_stop() {
  stop_ = 1;
  platform::wake_by_address_all(stop_);
}

void HeldFileRetries::stop() {
  request_stop();
  while (!ended_) platform::wait_on_address(ended_, 0, std::chrono::milliseconds(1000));
}

namespace {

struct ProgramLoop {
  std::mutex mutex;
  std::shared_ptr<HeldFileRetries> loop;
};

ProgramLoop& program_loop() {
  static auto* slot = new ProgramLoop;  // never destroyed: the process simply ends
  return *slot;
}

}  // namespace

void start_held_file_retries(std::shared_ptr<Core> core) {
  auto loop = HeldFileRetries::start(std::move(core));
  std::lock_guard lock(program_loop().mutex);
  program_loop().loop = std::move(loop);
}

void stop_held_file_retries() {
  std::lock_guard lock(program_loop().mutex);
  if (program_loop().loop) program_loop().loop->request_stop();
}

}  // namespace morvane
