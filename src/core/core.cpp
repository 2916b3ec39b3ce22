/*
 * Builds the shared Core from what the start gathered, and passes events to the sink once one is
 * set.
 */
#include "core/core.h"

#include <sqlite3.h>

namespace morvane {

void SqliteCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void AppCell::set(std::shared_ptr<EventSink> app) {
  std::call_once(once_, [&] {
    owner_ = std::move(app);
    // Published only after owner_ holds the sink, so a reader that sees the pointer finds a live
    // object behind it.
    ptr_.store(owner_.get(), std::memory_order_release);
  });
}

Settings Core::settings_copy() const { return settings.copy(); }

void Core::emit(std::string_view event, const nlohmann::ordered_json& payload) const {
  if (EventSink* a = app.get()) (void)a->emit(event, payload);
}

std::shared_ptr<Core> make_core(CoreInit init) {
  auto core = std::make_shared<Core>();
  // No lock is taken here: no other thread can reach the new Core yet.
  core->wb = std::move(init.wb);
  core->settings.value = std::move(init.settings);
  core->stats.value = std::move(init.stats);
  core->print_tx.value = std::move(init.print_tx);
  core->settings_problem.value = std::move(init.settings_problem);
  core->settings_file_unread = init.settings_file_unread;
  return core;
}

void save_settings_if_read(const Core& core, const Settings& held) {
  if (!core.settings_file_unread) (void)save_settings_file(held);
}

}  // namespace morvane
