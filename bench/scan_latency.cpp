// Scan-to-print-request latency: from a code leaving the keyboard hook to its
// print job reaching the print channel, for items the fixture WB database
// holds as just accepted. The lookup confirms a row in two passes, so the
// figure is bounded below by the pass interval, printed beside it.
//
// Whether the WB file carries indexes on its code columns decides the cost
// of a pass, so every run measures both regimes: indexed at 200,000 goods
// rows, and without indexes at 10,000, 100,000, 200,000 and 1,000,000.
//
//   bench_scan_latency [SCANS] [GAP_MS] [PASS_MS]     (defaults 100, 50, 200)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/harness.h"
#include "scan/scan_consumer.h"
#include "stats/stats_store.h"
#include "support/wb_fixture.h"
#include "wbdb/wb_database.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace morvane;

struct World {
  fs::path root;
  World() {
    root = fs::temp_directory_path() / ("morvane-bench-scan-" + std::to_string(std::random_device{}()));
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root / "platform");
    fs::permissions(root / "platform", fs::perms::owner_all, fs::perm_options::replace);
    platform::env_set("MORVANE_PLATFORM_DIR", (root / "platform").string());
    platform::env_set("APPDATA", (root / "appdata").string());
  }
  ~World() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::wall_now().time_since_epoch()).count();
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}


struct Regime {
  int rows;  // goods rows in all, the scanned items among them
  bool indexes;
};

struct Run {
  int scans, gap_ms, pass_ms;
};

std::string scanned_code(int i) { return std::to_string(2'000'000'000 + i); }

// The scanned items, just accepted, then older rows up to `regime.rows`.
std::string write_goods(const std::string& path, const Regime& regime, int scans) {
  testing::WbFixture fixture;
  fixture.indexes = regime.indexes;
  fixture.goods.reserve(static_cast<std::size_t>(std::max(regime.rows, scans)));
  for (int i = 0; i < scans; ++i) {
    testing::WbGoods g;
    const std::string code = scanned_code(i);
    g.item_uid = "uid-" + code;
    g.cell = std::to_string(1 + i % 500);
    g.acceptance = now_ms() - 2000;
    g.status = std::string("GOODS_READY");
    g.buyer_sid = std::string();
    g.scanned_code = code;
    fixture.goods.push_back(std::move(g));
  }
  for (int i = scans; i < regime.rows; ++i) fixture.goods.push_back(testing::filler_goods(i, now_ms() - 600'000));
  return testing::write_wb_fixture(path, fixture);
}

// Scans one code every `gap_ms` against a fresh core, the fixture database
// and an in-memory statistics store; the latencies of every print request,
// or nothing when some never came.
std::optional<std::vector<double>> measure(const std::string& db_path, const Run& run) {
  Settings settings;
  auto wb = make_wb_database(settings, db_path);
  wb->timing.pass_pause = std::chrono::milliseconds(run.pass_ms);
  (void)probe_wb_db(*wb);
  auto stats = open_memory_stats_db();
  if (!stats) return std::nullopt;
  auto [tx, rx] = Channel<PrintJob>::create();
  auto core = make_core(CoreInit{settings, wb, std::move(*stats), std::move(tx), ""});

  std::mutex m;
  std::map<std::string, Clock::time_point> sent;
  std::vector<double> latencies;
  // Stands in for the print worker: takes each job and frees its queue place.
  std::thread printer([&, rx = std::move(rx)]() mutable {
    for (int got = 0; got < run.scans; ++got) {
      auto job = rx.recv();
      if (!job) return;
      auto at = Clock::now();
      core->queue_len.fetch_sub(1);
      std::lock_guard lock(m);
      latencies.push_back(std::chrono::duration<double, std::milli>(at - sent[job->code]).count());
    }
  });
  for (int i = 0; i < run.scans; ++i) {
    const std::string code = scanned_code(i);
    {
      std::lock_guard lock(m);
      sent[code] = Clock::now();
    }
    consume_scan(core, code);
    std::this_thread::sleep_for(std::chrono::milliseconds(run.gap_ms));
  }
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  for (;;) {
    {
      std::lock_guard lock(m);
      if (static_cast<int>(latencies.size()) == run.scans) break;
    }
    if (Clock::now() > deadline) {
      printer.detach();  // still waiting on the channel; the process ends soon
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  printer.join();
  return latencies;
}

bool run_regime(const World& world, const Regime& regime, const Run& run) {
  const std::string db_path =
      (world.root / ("wb-" + std::to_string(regime.rows) + (regime.indexes ? "-indexed" : "") + ".sqlite")).string();
  if (auto e = write_goods(db_path, regime, run.scans); !e.empty()) {
    std::fprintf(stderr, "fixture: %s\n", e.c_str());
    return false;
  }
  auto latencies = measure(db_path, run);
  std::printf("%9d goods rows, %-10s", regime.rows, regime.indexes ? "indexed:" : "no indexes:");
  if (!latencies) {
    std::printf(" only some scans were printed within a minute\n");
    return false;
  }
  std::printf(" median %7.1f ms, p95 %7.1f ms, max %7.1f ms\n", percentile(*latencies, 0.5),
              percentile(*latencies, 0.95), percentile(*latencies, 1.0));
  std::fflush(stdout);
  std::error_code ec;
  fs::remove(db_path, ec);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const Run run{argc > 1 ? std::atoi(argv[1]) : 100, argc > 2 ? std::atoi(argv[2]) : 50,
                argc > 3 ? std::atoi(argv[3]) : 200};
  if (run.scans < 1 || run.gap_ms < 0 || run.pass_ms < 1) return 2;
  World world;
  std::printf("scan-to-print-request latency over %d scans, one every %d ms;\n", run.scans, run.gap_ms);
  std::printf("lookup pass interval %d ms (a print needs two passes)\n", run.pass_ms);
  bool ok = run_regime(world, {200'000, true}, run);
  for (int rows : {10'000, 100'000, 200'000, 1'000'000}) ok = run_regime(world, {rows, false}, run) && ok;
  // Workers may still be finishing their statuses: leave without tearing down.
  std::fflush(stdout);
  std::error_code ec;
  fs::remove_all(world.root, ec);
  std::_Exit(ok ? 0 : 1);
}
