// Start-up of the headless program to a running event loop and its idle
// memory; the host-mode relay of one 1 KiB message against a listening pipe
// server; record_event into a file database. Prints its figures.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "benchmark_main.h"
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

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Resident memory of a process in MB (Linux /proc, bench-only).
double rss_mb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1;
}

// One start to the running event loop, its readiness polled every
// millisecond; -1 when it did not come up.
double start_ms(testing::TestWorld& world, double* rss) {
  const auto t0 = steady_clock::now();
  auto p = platform::start_process(testing::program_path(), {"--autostart"});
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
// whose files exist; each pair in a new world. Beside them, the same-run
// floor: a program that links the same libraries and ends at once.
void startup_scenario() {
  std::vector<double> first, normal, floor;
  double rss = -1;
  for (int i = 0; i < 15; ++i) {
    testing::TestWorld world;
    std::filesystem::remove(world.platform_dir() + "/actions.log");
    const double a = start_ms(world, nullptr);
    std::filesystem::remove(world.platform_dir() + "/actions.log");
    const double b = start_ms(world, i == 0 ? &rss : nullptr);
    const double c = run_ms(built("bench_floor_same_libraries"), {}, "");
    if (a < 0 || b < 0 || c < 0) {
      std::printf("start-up: the program did not come up\n");
      return;
    }
    first.push_back(a);
    normal.push_back(b);
    floor.push_back(c);
  }
  const double f = median(floor);
  std::printf("start-up to running event loop (polled every 1 ms, %zu starts each, target < 50 ms):\n", first.size());
  std::printf("  first start (empty data folder): median %.1f ms, max %.1f ms: %.2fx the floor\n", median(first),
              *std::max_element(first.begin(), first.end()), median(first) / f);
  std::printf("  normal start (files present):    median %.1f ms, max %.1f ms: %.2fx the floor\n", median(normal),
              *std::max_element(normal.begin(), normal.end()), median(normal) / f);
  std::printf("  floor, same libraries, no work:  median %.1f ms\n", f);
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
  std::vector<double> program, bare;
  for (int i = 0; i < 30; ++i) {
    const double a = run_ms(testing::program_path(), {"--native-messaging-host"}, frame + body);
    const double b = run_ms(built("bench_floor_bare_host"), {}, frame + body);
    if (a < 0 || b < 0) {
      std::printf("host mode: a host failed\n");
      return;
    }
    program.push_back(a);
    bare.push_back(b);
  }
  std::printf("host mode, one message per process (%zu runs each):\n", program.size());
  std::printf("  the program (--native-messaging-host): median %.2f ms\n", median(program));
  std::printf("  bare host, relay-only libraries:       median %.2f ms: the program is %.2fx\n", median(bare),
              median(program) / median(bare));
}

void BM_HostRelay1KiB(benchmark::State& state) {
  testing::TestWorld world(false);
  // The program's own serving loop with a fixed reply; its stop ends it at
  // whatever moment the stop lands.
  std::jthread server([](std::stop_token stop) {
    serve_pipe_lines(OzonPipeOptions{}, stop, [](const std::string&) {
      return std::string("{\"ok\":true,\"status\":\"accepted\"}\n");
    });
  });
  std::this_thread::sleep_for(milliseconds(50));
  std::string body = R"({"requestId":1,"type":"event","pad":")" + std::string(1000, 'x') + "\"}";
  for (auto _ : state) benchmark::DoNotOptimize(native_host_reply(body));
  server.request_stop();
  server.join();
}
BENCHMARK(BM_HostRelay1KiB)->Unit(benchmark::kMicrosecond);

// The row record_event writes, through one prepared insert of its own.
class PlainInsert {
 public:
  explicit PlainInsert(sqlite3* db) {
    sqlite3_prepare_v2(db,
                       "insert into events(at,code_hash,cell,full_address,result,error,repeat,printer,marketplace) "
                       "values('2026-12-16T12:00:00',?,'42','','printed','',0,'Zebra','wb')",
                       -1, &stmt_, nullptr);
  }
  ~PlainInsert() { sqlite3_finalize(stmt_); }
  PlainInsert(const PlainInsert&) = delete;
  PlainInsert& operator=(const PlainInsert&) = delete;
  void once() {
    sqlite3_bind_text(stmt_, 1, hash_.data(), static_cast<int>(hash_.size()), SQLITE_STATIC);
    sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  std::string hash_ = code_hash("0123456789");
};

void BM_RecordEvent(benchmark::State& state) {
  testing::TestWorld world(false);
  auto db = open_stats_db();
  auto core = make_core(CoreInit{{}, nullptr, std::move(*db), {}, ""});
  const StatsEvent row{.code = "0123456789", .cell = "42", .result = "printed", .printer = "Zebra", .marketplace = "wb"};
  for (auto _ : state) record_event(*core, row);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time: each row is a synced commit, whose wait for the disk is no
// processor time.
BENCHMARK(BM_RecordEvent)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same row through a plain prepared insert on a file of the same kind:
// the floor record_event is measured against in the same run.
void BM_PlainSqliteInsert(benchmark::State& state) {
  testing::TestWorld world(false);
  auto db = open_stats_db();
  if (!db) {
    state.SkipWithError(db.error().text.c_str());
    return;
  }
  PlainInsert insert(db->get());
  for (auto _ : state) insert.once();
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainSqliteInsert)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// record_event against a plain prepared insert of the same row, back to
// back in wall time (each row is a synced commit): the same-run ratio.
void print_record_event_ratio() {
  constexpr int kRows = 300;
  testing::TestWorld world(false);
  auto db = open_stats_db();
  auto plain = open_stats_db();
  if (!db || !plain) return;
  auto core = make_core(CoreInit{{}, nullptr, std::move(*db), {}, ""});
  const StatsEvent row{.code = "0123456789", .cell = "42", .result = "printed", .printer = "Zebra", .marketplace = "wb"};
  PlainInsert insert(plain->get());
  const auto per_row_ms = [](auto&& f) {
    const auto t0 = steady_clock::now();
    for (int i = 0; i < kRows; ++i) f();
    return duration<double, std::milli>(steady_clock::now() - t0).count() / kRows;
  };
  const double recorded = per_row_ms([&] { record_event(*core, row); });
  const double inserted = per_row_ms([&] { insert.once(); });
  std::printf("wall time per row over %d rows: record_event %.3f ms, plain insert %.3f ms: %.2fx\n", kRows, recorded,
              inserted, recorded / inserted);
}

}  // namespace
}  // namespace morvane

int main(int argc, char** argv) {
  morvane::startup_scenario();
  morvane::host_mode_scenario();
  return morvane::bench::run_benchmarks_then(argc, argv, morvane::print_record_event_ratio);
}
