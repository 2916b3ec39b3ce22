// A burst of 1,000 distinct valid Ozon events sent over the pipe one after
// another, with the real print worker printing to an idle simulated printer:
// events per second until the last one is answered, and what became of them
// (queued, or refused by the 100-job queue limit while the printer works).
// Beside each event, before or after it in turn, its floor: the same line
// sent to a bare line echo over the same kind of pipe (bare_pipe_echo.h).
#include <atomic>
#include <sqlite3.h>

#include <chrono>
#include <expected>
#include <map>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "bare_pipe_echo.h"
#include "interleaved.h"
#include "support/test_world.h"
#include "core/core.h"
#include "ozon/ozon_pipe_server.h"
#include "platform/env.h"
#include "platform/pipe.h"
#include "platform/sim/spooler_sim.h"
#include "printing/print_worker.h"
#include "shell/headless_shell.h"
#include "stats/stats_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace morvane;

constexpr int kEvents = 1000, kEventsPerRound = 10;


std::string event_line(int i) {
  nlohmann::json event = {{"articleId", std::to_string(100000 + i)},
                          {"occurredAt", "2024-05-01T10:00:00Z"},
                          {"eventId", "burst-" + std::to_string(i)},
                          {"shelfAddress", std::to_string(i % 900 + 1)},
                          {"address", "ПВЗ 1, ячейка " + std::to_string(i % 900 + 1)}};
  return nlohmann::json{{"type", "event"}, {"event", event}}.dump() + "\n";
}

// Rows per result word, read under the statistics lock.
std::map<std::string, int> count_results(Core& core) {
  std::map<std::string, int> out;
  std::lock_guard lock(core.stats.mutex);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(core.stats.value.get(), "select result, count(*) from events group by result", -1, &st, nullptr);
  while (st && sqlite3_step(st) == SQLITE_ROW)
    out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int(st, 1);
  sqlite3_finalize(st);
  return out;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One burst against a fresh Core; false when a reply was not "accepted".
bool run_burst(const char* label, std::expected<SqliteHandle, std::string> db) {
  if (!db) {
    std::fprintf(stderr, "%s\n", db.error().c_str());
    return false;
  }
  auto [tx, rx] = Channel<PrintJob>::create();
  CoreInit init;
  init.settings.printer = "Label";
  init.stats = std::move(*db);
  init.print_tx = std::move(tx);
  auto core = make_core(std::move(init));
  core->app.set(std::make_shared<shell::HeadlessShell>());
  std::thread worker(print_worker, std::move(rx), core);
  std::jthread server([core](std::stop_token stop) { serve_ozon_pipe(*core, OzonPipeOptions{}, stop); });

  const std::string accepted = R"({"accepted":true,"ok":true,"status":"connected"})" "\n";
  bench::BarePipeEcho echo("morvane-bench-echo", accepted);
  int wrong = 0;
  bench::Interleaved events;
  const auto t0 = Clock::now();
  // Rounds of a few events, each beside as many lines to the echo.
  int sent = 0, echoed = 0;
  for (int r = 0; r < kEvents / kEventsPerRound; ++r)
    events.round(
        [&] {
          return bench::time_ms([&] {
            for (int k = 0; k < kEventsPerRound; ++k)
              wrong += bench::pipe_exchange(kOzonPipeName, event_line(sent++)) != accepted;
          }) / kEventsPerRound;
        },
        [&] {
          return bench::time_ms([&] {
            for (int k = 0; k < kEventsPerRound; ++k)
              wrong += bench::pipe_exchange(echo.name(), event_line(echoed++)) != accepted;
          }) / kEventsPerRound;
        });
  // Refusals are written at once; the printed rows follow as the worker goes.
  while (core->queue_len.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto drained = Clock::now() - t0;

  server.request_stop();
  server.join();
  {
    std::lock_guard lock(core->print_tx.mutex);
    core->print_tx.value = Channel<PrintJob>::Sender();
  }
  worker.join();

  double answered = 0, echo_ms = 0;
  for (double t : events.figures()) answered += t * kEventsPerRound;
  for (double t : events.floors()) echo_ms += t * kEventsPerRound;
  std::printf("%s: %d events answered in %.1f ms: %.0f events/s (floor %.0f lines/s), wrong replies %d\n", label,
              kEvents, answered, kEvents / (answered / 1000.0), kEvents / (echo_ms / 1000.0), wrong);
  std::printf("%s: rounds of %d, per event %s\n", label, kEventsPerRound, events.summary("ms", 3).c_str());
  std::printf("%s: print queue empty after %.1f ms; rows:", label, ms(drained));
  for (const auto& [result, count] : count_results(*core)) std::printf(" %s %d", result.c_str(), count);
  std::printf("\n");
  return wrong == 0;
}

}  // namespace

int main() {
  morvane::testing::TestWorld world;
  if (!platform::sim::spooler_write_config({{"printers", {{{"name", "Label"}, {"dpi", 203}, {"paper", "custom"}}}}})) {
    std::fprintf(stderr, "cannot write printers.json\n");
    return 1;
  }
  // The file as the program keeps it (every row is a synced commit), and in
  // memory, to show what the pipe and the queue cost without the disk.
  auto file = open_stats_db_at(world.root() + "/stats.sqlite");
  bool ok = run_burst("stats file", file ? std::expected<SqliteHandle, std::string>(std::move(*file))
                                         : std::unexpected(file.error().text));
  ok = run_burst("stats in memory", open_memory_stats_db()) && ok;
  return ok ? 0 : 1;
}
