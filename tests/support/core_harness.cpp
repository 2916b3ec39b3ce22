#include "support/core_harness.h"

#include <sqlite3.h>

namespace morvane::testing {

namespace {
std::string column_text(sqlite3_stmt* st, int i) {
  const unsigned char* t = sqlite3_column_text(st, i);
  return t ? reinterpret_cast<const char*>(t) : "";
}
}  // namespace

std::vector<StatsRow> read_stats_rows(Core& core) {
  std::vector<StatsRow> out;
  std::lock_guard lock(core.stats.mutex);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(core.stats.value.get(),
                     "select code_hash,cell,full_address,result,error,repeat,printer,marketplace from events "
                     "order by id",
                     -1, &st, nullptr);
  while (st && sqlite3_step(st) == SQLITE_ROW)
    out.push_back(StatsRow{column_text(st, 0), column_text(st, 1), column_text(st, 2), column_text(st, 3),
                           column_text(st, 4), column_text(st, 6), column_text(st, 7), sqlite3_column_int(st, 5)});
  sqlite3_finalize(st);
  return out;
}

void EventLog::attach(shell::App& app) {
  app.add_event_listener([state = state_](std::string_view name, const nlohmann::json& payload) {
    std::lock_guard lock(state->mutex);
    state->list.emplace_back(std::string(name), payload);
  });
}

std::vector<std::string> EventLog::names() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> out;
  for (const auto& e : state_->list) out.push_back(e.first);
  return out;
}

std::vector<std::pair<std::string, nlohmann::json>> EventLog::all() const {
  std::lock_guard lock(state_->mutex);
  return state_->list;
}

std::vector<PrintJob> take_queued_jobs(Core& core, Channel<PrintJob>::Receiver& rx, std::uint64_t& taken) {
  std::vector<PrintJob> out;
  // No worker runs: every accepted job is still counted and in the channel.
  while (taken < core.queue_len.load()) {
    auto job = rx.recv();
    if (!job) break;
    out.push_back(std::move(*job));
    ++taken;
  }
  return out;
}

}  // namespace morvane::testing
