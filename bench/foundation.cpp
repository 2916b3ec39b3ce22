// Start-up of the headless program to a running event loop and its idle
// memory; the host-mode relay of one 1 KiB message against a listening pipe
// server; record_event into a file database. Prints each figure beside a
// floor measured in the same run, round by round (interleaved.h).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "bare_pipe_echo.h"
#include "core/events_table.h"
#include "core/sqlite_statement.h"
#include "interleaved.h"
#include "core/core.h"
#include "core/stats_event.h"
#include "ozon/extension_id.h"
#include "ozon/native_host.h"
#include "ozon/ozon_pipe_server.h"
#include "platform/harness.h"
#include "platform/pipe_server.h"
#include "stats/stats_store.h"
#include "support/build_tree.h"
#include "support/program.h"
#include "support/test_world.h"

namespace morvane {
namespace {

using namespace std::chrono;
using bench::quantile;
using bench::time_ms;

// Resident memory of a process in MB (Linux /proc, bench-only).
double rss_mb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1;
}

// One start of `program` to the shell's ready line, polled every
// millisecond; -1 when it did not come up. The floor ends once it has
// written the line; the program is interrupted then.
double start_ms(testing::TestWorld& world, const std::string& program, const std::vector<std::string>& args,
                double* rss) {
  std::filesystem::remove(world.platform_dir() + "/actions.log");
  const auto t0 = steady_clock::now();
  auto p = platform::start_process(program, args);
  if (!p) return -1;
  const bool up = testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}, seconds(10),
                                           milliseconds(1));
  const double ms = duration<double, std::milli>(steady_clock::now() - t0).count();
  if (up && rss) {
    std::this_thread::sleep_for(milliseconds(500));
    *rss = rss_mb((*p)->id());
  }
  (*p)->interrupt();
  (*p)->wait_for(seconds(10));
  return up ? ms : -1;
}

// One run of a program to its end, in ms; -1 when it failed.
double run_ms(const std::string& program, const std::vector<std::string>& args, const std::string& input) {
  const auto t0 = steady_clock::now();
  auto r = platform::run_process(program, args, input);
  const double ms = duration<double, std::milli>(steady_clock::now() - t0).count();
  return r && r->exit_code == 0 ? ms : -1;
}

std::string built(const char* name) { return testing::binary_dir() + "/" + name; }

// A first start (nothing on disk: settings, statistics file, host manifest
// and registry keys are all made) and then a normal one in the same world,
// whose files exist; each pair in a new world. Beside each pair, before it
// and after it in turn, the floor: a program that links the same libraries,
// writes the same ready line and ends.
void startup_scenario() {
  bench::Interleaved first, normal;
  double rss = -1;
  const std::string floor_program = built("bench_floor_same_libraries");
  for (int i = 0; i < 15; ++i) {
    testing::TestWorld world;
    const bool floor_first = first.floor_first();
    double c = floor_first ? start_ms(world, floor_program, {}, nullptr) : 0;
    const double a = start_ms(world, testing::program_path(), {"--autostart"}, nullptr);
    const double b = start_ms(world, testing::program_path(), {"--autostart"}, i == 0 ? &rss : nullptr);
    if (!floor_first) c = start_ms(world, floor_program, {}, nullptr);
    if (a < 0 || b < 0 || c < 0) {
      std::printf("start-up: the program or its floor did not come up\n");
      return;
    }
    first.add(a, c);
    normal.add(b, c);
  }
  std::printf("start-up to the ready line (polled every 1 ms, %zu starts each, target < 50 ms); floor: the same\n"
              "libraries, the same ready line, no work:\n", first.rounds());
  std::printf("  first start (empty data folder): max %.1f ms, %s\n", quantile(first.figures(), 1.0),
              first.summary("ms").c_str());
  std::printf("  normal start (files present):    max %.1f ms, %s\n", quantile(normal.figures(), 1.0),
              normal.summary("ms").c_str());
  std::printf("idle resident memory: %.1f MB (target < 30 MB)\n", rss);
}

// One message through a new host process, as the browser sends each one:
// the program in host mode against the same relay linked with only what it
// calls into, both against the same listening serving loop.
void host_mode_scenario() {
  testing::TestWorld world(false);
  std::jthread server([](std::stop_token stop) {
    serve_pipe_lines(OzonPipeOptions{}, stop, [](const std::string&) {
      return std::string("{\"ok\":true,\"status\":\"connected\"}\n");
    });
  });
  std::this_thread::sleep_for(milliseconds(50));
  const std::string body = R"({"type":"ping"})";
  const std::string frame = {static_cast<char>(body.size()), 0, 0, 0};
  bench::Interleaved host;
  for (int i = 0; i < 30; ++i) {
    if (!host.round([&] { return run_ms(testing::program_path(), {"--native-messaging-host"}, frame + body); },
                    [&] { return run_ms(built("bench_floor_bare_host"), {}, frame + body); })) {
      std::printf("host mode: a host failed\n");
      return;
    }
  }
  std::printf("host mode, one message per process (%zu runs each); floor: the same relay linked with only the\n"
              "libraries it calls into:\n  the program (--native-messaging-host): %s\n",
              host.rounds(), host.summary("ms", 2).c_str());
}

// The relay of one 1 KiB message, in process, against the program's own
// serving loop with a fixed reply; beside it the same line to a bare line
// echo with the same reply, in rounds of 100 each.
void host_relay_scenario() {
  testing::TestWorld world(false);
  const std::string reply = "{\"ok\":true,\"status\":\"accepted\"}\n";
  // Its stop ends it at whatever moment the stop lands.
  std::jthread server([&reply](std::stop_token stop) {
    serve_pipe_lines(OzonPipeOptions{}, stop, [&reply](const std::string&) { return reply; });
  });
  bench::BarePipeEcho echo("morvane-bench-echo", reply);
  std::this_thread::sleep_for(milliseconds(50));
  const std::string body = R"({"requestId":1,"type":"event","pad":")" + std::string(1000, 'x') + "\"}";
  constexpr int kRounds = 30, kPerRound = 100;
  bench::Interleaved relays;
  for (int i = 0; i < kRounds; ++i)
    relays.round(
        [&] {
          return time_ms([&] {
                   for (int k = 0; k < kPerRound; ++k) benchmark::DoNotOptimize(native_host_reply(body));
                 }) * 1000 / kPerRound;
        },
        [&] {
          return time_ms([&] {
                   for (int k = 0; k < kPerRound; ++k)
                     benchmark::DoNotOptimize(bench::pipe_exchange(echo.name(), body + "\n"));
                 }) * 1000 / kPerRound;
        });
  std::printf("host relay of one 1 KiB message in process (%d rounds of %d); floor: the same line to a bare line\n"
              "echo:\n  %s\n", kRounds, kPerRound, relays.summary("us").c_str());
  server.request_stop();
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// The least of what record_event does for a row: the same insert on the
// same connection, under the same lock and in the same autocommit (so the
// same synced commit), prepared and bound once.
class BareInsert {
 public:
  explicit BareInsert(Core& core) : core_(core) {
    std::lock_guard lock(core_.stats.mutex);
    stmt_ = prepare_statement(core_.stats.value.get(), events_insert_statement());
    sqlite3_stmt* s = stmt_.get();
    bind_text(s, events_parameter("at"), "2026-12-16T12:00:00");
    bind_text(s, events_parameter("code_hash"), code_hash("0123456789"));
    bind_text(s, events_parameter("cell"), "42");
    bind_text(s, events_parameter("full_address"), "");
    bind_text(s, events_parameter("result"), "printed");
    bind_text(s, events_parameter("error"), "");
    sqlite3_bind_int(s, events_parameter("repeat"), 0);
    bind_text(s, events_parameter("printer"), "Zebra");
    bind_text(s, events_parameter("marketplace"), "wb");
  }
  bool once() {
    std::lock_guard lock(core_.stats.mutex);
    const bool done = sqlite3_step(stmt_.get()) == SQLITE_DONE;
    sqlite3_reset(stmt_.get());
    return done;
  }

 private:
  Core& core_;
  SqliteStatement stmt_;
};

// record_event into the statistics file, each row a synced commit, beside
// the bare insert; rounds of a few rows each, in wall time.
void print_record_event() {
  constexpr int kRounds = 30, kRowsPerRound = 10;
  testing::TestWorld world(false);
  auto db = open_stats_db();
  if (!db) {
    std::printf("record_event: %s\n", db.error().text.c_str());
    return;
  }
  auto core = make_core(CoreInit{{}, nullptr, std::move(*db), {}, ""});
  const StatsEvent row{.code = "0123456789", .cell = "42", .result = "printed", .printer = "Zebra", .marketplace = "wb"};
  BareInsert bare(*core);
  bench::Interleaved rows;
  bool ok = true;
  for (int i = 0; i < kRounds; ++i)
    rows.round(
        [&] {
          return time_ms([&] {
                   for (int k = 0; k < kRowsPerRound; ++k) record_event(*core, row);
                 }) / kRowsPerRound;
        },
        [&] {
          return time_ms([&] {
                   for (int k = 0; k < kRowsPerRound; ++k) ok = bare.once() && ok;
                 }) / kRowsPerRound;
        });
  if (!ok) {
    std::printf("record_event: the bare insert failed\n");
    return;
  }
  std::printf("record_event, wall time per row (%d rounds of %d rows; %.0f rows/s); floor: the same insert on the\n"
              "same connection, prepared once:\n  %s\n",
              kRounds, kRowsPerRound, 1000.0 / rows.figure_median(), rows.summary("ms", 3).c_str());
}

}  // namespace
}  // namespace morvane

int main() {
  morvane::startup_scenario();
  morvane::host_mode_scenario();
  morvane::host_relay_scenario();
  morvane::print_record_event();
  return 0;
}
