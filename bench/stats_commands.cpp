// get_stats and export_csv over 100,000 statistics rows in a real
// stats.sqlite (the query is a full scan: the table has no index): the time
// of each and how much the process's peak memory grew. Beside each call, its
// floor: the same select on the same connection through sqlite3 directly,
// every column of every row read and nothing made of them.
#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "core/core.h"
#include "core/sqlite_statement.h"
#include "interleaved.h"
#include "platform/clock.h"
#include "stats/stats_query.h"
#include "stats/stats_store.h"
#include "support/test_world.h"

namespace {

using namespace morvane;

constexpr int kRows = 100'000;

// VmHWM of /proc/self/status in KiB: the peak resident size so far.
long peak_kib() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Rows spread over the last 30 days, two thirds WB, with outside texts.
void fill(Core& core) {
  std::lock_guard lock(core.stats.mutex);
  sqlite3* db = core.stats.value.get();
  sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into events(at,code_hash,cell,full_address,result,error,repeat,printer,marketplace)"
                     " values(strftime('%Y-%m-%dT%H:%M:%S','now','localtime',?),'h',?,?,?,?,?,'Label 58',?)",
                     -1, &st, nullptr);
  static const char* kResults[] = {"printed", "printed", "printed", "skipped", "repeat", "not_found", "error"};
  for (int i = 0; i < kRows; ++i) {
    const std::string offset = "-" + std::to_string(i * 25) + " seconds";
    const std::string cell = std::to_string(i % 900);
    const std::string address = "ПВЗ Москва, ул. Примерная, д. " + cell + "; стеллаж " + std::to_string(i % 40);
    sqlite3_bind_text(st, 1, offset.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, cell.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, address.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, kResults[i % 7], -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 5, i % 7 == 6 ? "Принтер не отвечает" : "", -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 6, i % 5 == 0);
    sqlite3_bind_text(st, 7, i % 3 == 2 ? "ozon" : "wb", -1, SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
}

// The select of the period and marketplace stepped to its end; -1 when it failed.
double bare_select_ms(Core& core, const std::string& period, const std::string& marketplace) {
  const PeriodBounds bounds = period_bounds(period, platform::wall_now());
  bool done = false;
  const double ms = bench::time_ms([&] {
    std::lock_guard lock(core.stats.mutex);
    const SqliteStatement stmt = prepare_statement(core.stats.value.get(), kStatsSelect);
    sqlite3_stmt* s = stmt.get();
    if (!s || !bind_text(s, 1, bounds.from) || !bind_text(s, 2, bounds.to) || !bind_text(s, 3, marketplace)) return;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
      for (int i = 0; i < 8; ++i) (void)sqlite3_column_text(s, i);
    done = rc == SQLITE_DONE;
  });
  return done ? ms : -1;
}

// Runs the command `rounds` times beside its floor; prints both and the peak growth.
void measure(Core& core, const bridge::CommandTable& table, const char* name, const nlohmann::json& args,
             int rounds) {
  const long before = peak_kib();
  const auto& q = args["query"];
  std::size_t bytes = 0;
  bench::Interleaved calls;
  for (int i = 0; i < rounds; ++i) {
    const bool ok = calls.round(
        [&] {
          std::optional<bool> answered;
          const double ms = bench::time_ms([&] {
            auto answer = dispatch_command(table, name, args);
            answered = answer && *answer;
            if (*answered) bytes = (*answer)->size();
          });
          return *answered ? ms : -1;
        },
        [&] { return bare_select_ms(core, q["period"].get<std::string>(), q["marketplace"].get<std::string>()); });
    if (!ok) {
      std::fprintf(stderr, "%s failed\n", name);
      return;
    }
  }
  std::printf("%-10s %-28s %s  answer %7zu bytes  peak +%ld KiB\n", name, args.dump().c_str(),
              calls.summary("ms").c_str(), bytes, peak_kib() - before);
}

}  // namespace

int main() {
  testing::TestWorld world(false);
  CoreInit init;
  init.stats = std::move(*open_stats_db());
  auto core = make_core(std::move(init));
  fill(*core);
  const auto table = make_command_table(core);
  std::printf("%d rows in %s\n", kRows, stats_db_path().c_str());
  for (const char* period : {"today", "7", "30"})
    measure(*core, table, "get_stats", {{"query", {{"period", period}, {"marketplace", "wb"}}}}, 9);
  measure(*core, table, "export_csv", {{"query", {{"period", "30"}, {"marketplace", "wb"}}}}, 5);
  return 0;
}
