/*
 * Reads back what Core's threads leave behind and prints it for failed comparisons. Rows come from
 * SQLite under the statistics lock. Events pass from the shell's listener into a log guarded by a
 * mutex, where tests copy them out or wait on its condition variable. Queued jobs are drained by
 * comparing Core's counter with the caller's.
 */
#include "support/core_harness.h"

#include <sqlite3.h>

#include <chrono>

namespace morvane {

void PrintTo(const MarketplaceStatus& s, std::ostream* os) {
  *os << "{kind \"" << s.kind << "\", cell \"" << s.cell << "\", title \"" << s.title << "\", detail \"" << s.detail
      << "\", at \"" << s.at << "\"}";
}

void PrintTo(const PrintJob& j, std::ostream* os) {
  *os << "{marketplace \"" << j.marketplace << "\", code \"" << j.code << "\", cell \"" << j.cell
      << "\", full_address \"" << j.full_address << "\", repeat " << (j.repeat ? "true" : "false") << "}";
}

namespace testing {

namespace {
std::string column_text(sqlite3_stmt* st, int i) {
  const unsigned char* t = sqlite3_column_text(st, i);
  // SQLite gives a null pointer for a NULL column, so NULL and an empty text look alike in a row.
  return t ? reinterpret_cast<const char*>(t) : "";
}
}  // namespace

void PrintTo(const StatsRow& r, std::ostream* os) {
  *os << "{code_hash \"" << r.code_hash << "\", cell \"" << r.cell << "\", full_address \"" << r.full_address
      << "\", result \"" << r.result << "\", error \"" << r.error << "\", printer \"" << r.printer
      << "\", marketplace \"" << r.marketplace << "\", repeat " << r.repeat << "}";
}

MarketplaceStatus untimed(MarketplaceStatus status) {
  status.at.clear();
  return status;
}

StatsRow row_of(const StatsEvent& e) {
  // The code is hashed because the table's code_hash column, not the code itself, is what
  // read_stats_rows returns for comparison.
  return StatsRow{code_hash(e.code), e.cell,        e.full_address, e.result,
                  e.error,           e.printer,     e.marketplace,  e.repeat ? 1 : 0};
}

std::vector<StatsRow> read_stats_rows(Core& core) {
  std::vector<StatsRow> out;
  std::lock_guard lock(core.stats.mutex);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(core.stats.value.get(),
                     "select code_hash,cell,full_address,result,error,repeat,printer,marketplace from events "
                     "order by id",
                     -1, &st, nullptr);
  // A failed prepare leaves st null and gives an empty list, the same as an empty table. The
  // select has repeat at index 5 but StatsRow keeps it last, hence the order 4, 6, 7, 5.
  while (st && sqlite3_step(st) == SQLITE_ROW)
    out.push_back(StatsRow{column_text(st, 0), column_text(st, 1), column_text(st, 2), column_text(st, 3),
                           column_text(st, 4), column_text(st, 6), column_text(st, 7), sqlite3_column_int(st, 5)});
  sqlite3_finalize(st);
  return out;
}

void EventLog::attach(shell::App& app) {
  // The lambda copies the shared pointer, so the log lives as long as the listener even after the
  // EventLog is gone.
  app.add_event_listener([state = state_](std::string_view name, const nlohmann::ordered_json& payload) {
    std::lock_guard lock(state->mutex);
    state->list.push_back({std::string(name), payload, payload.dump()});
    state->changed.notify_all();
  });
}

std::vector<std::string> EventLog::names() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> out;
  for (const auto& e : state_->list) out.push_back(e.name);
  return out;
}

std::vector<RecordedEvent> EventLog::all() const {
  std::lock_guard lock(state_->mutex);
  return state_->list;
}

bool EventLog::wait_for(const std::string& name, std::size_t count) const {
  std::unique_lock lock(state_->mutex);
  // The predicate is checked before the first sleep, so events logged earlier count too. It asks
  // for at least `count`, and the lock is held whenever it walks the list.
  return state_->changed.wait_for(lock, std::chrono::seconds(20), [&] {
    std::size_t n = 0;
    for (const auto& e : state_->list) n += e.name == name;
    return n >= count;
  });
}

// `taken` must start at 0 and be kept by the caller between calls. With taken 2 and queue_len 5,
// three jobs are received and taken becomes 5; a call right after returns nothing.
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

}  // namespace testing
}  // namespace morvane
