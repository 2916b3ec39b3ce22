// Scan-to-print-request latency: from a code leaving the keyboard hook to its
// print job reaching the print channel, for items the fixture WB database
// holds as just accepted. The lookup confirms a row in two passes, so the
// figure is bounded below by the pass interval, printed beside it.
//
//   bench_scan_latency [SCANS] [GAP_MS] [PASS_MS]     (defaults 200, 50, 200)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "platform/clock.h"
#include "platform/env.h"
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

}  // namespace

int main(int argc, char** argv) {
  int scans = argc > 1 ? std::atoi(argv[1]) : 200;
  int gap_ms = argc > 2 ? std::atoi(argv[2]) : 50;
  int pass_ms = argc > 3 ? std::atoi(argv[3]) : 200;
  if (scans < 1 || gap_ms < 0 || pass_ms < 1) return 2;
  World world;

  testing::WbFixture fixture;
  for (int i = 0; i < scans; ++i) {
    testing::WbGoods g;
    std::string code = std::to_string(2'000'000'000 + i);
    g.item_uid = "uid-" + code;
    g.cell = std::to_string(1 + i % 500);
    g.acceptance = now_ms() - 2000;  // just accepted
    g.status = std::string("GOODS_READY");
    g.buyer_sid = std::string();
    g.scanned_code = code;
    fixture.goods.push_back(std::move(g));
  }
  std::string db_path = (world.root / "wb_point_db.sqlite").string();
  if (auto e = testing::write_wb_fixture(db_path, fixture); !e.empty()) {
    std::fprintf(stderr, "fixture: %s\n", e.c_str());
    return 1;
  }

  Settings settings;
  auto wb = make_wb_database(settings, db_path);
  wb->timing.pass_pause = std::chrono::milliseconds(pass_ms);
  (void)probe_wb_db(*wb);
  auto stats = open_memory_stats_db();
  if (!stats) return 1;
  auto [tx, rx] = Channel<PrintJob>::create();
  auto core = make_core(CoreInit{settings, wb, std::move(*stats), std::move(tx), ""});

  std::mutex m;
  std::map<std::string, Clock::time_point> sent;
  std::vector<double> latencies;
  // Stands in for the print worker: takes each job and frees its queue place.
  std::thread printer([&, rx = std::move(rx)]() mutable {
    for (int got = 0; got < scans; ++got) {
      auto job = rx.recv();
      if (!job) return;
      auto at = Clock::now();
      core->queue_len.fetch_sub(1);
      std::lock_guard lock(m);
      latencies.push_back(std::chrono::duration<double, std::milli>(at - sent[job->code]).count());
    }
  });

  for (int i = 0; i < scans; ++i) {
    std::string code = std::to_string(2'000'000'000 + i);
    {
      std::lock_guard lock(m);
      sent[code] = Clock::now();
    }
    consume_scan(core, code);
    std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
  }
  auto deadline = Clock::now() + std::chrono::seconds(30);
  for (;;) {
    {
      std::lock_guard lock(m);
      if (static_cast<int>(latencies.size()) == scans) break;
    }
    if (Clock::now() > deadline) {
      std::fprintf(stderr, "only some scans were printed\n");
      std::error_code ec;
      fs::remove_all(world.root, ec);
      std::_Exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  printer.join();
  std::printf("scan-to-print-request latency over %d scans, one every %d ms\n", scans, gap_ms);
  std::printf("  lookup pass interval: %d ms (a print needs two passes)\n", pass_ms);
  std::printf("  median: %.1f ms\n", percentile(latencies, 0.5));
  std::printf("  p95:    %.1f ms\n", percentile(latencies, 0.95));
  std::printf("  max:    %.1f ms\n", percentile(latencies, 1.0));
  // Workers may still be finishing their statuses: leave without tearing down.
  std::fflush(stdout);
  std::error_code ec;
  fs::remove_all(world.root, ec);
  std::_Exit(0);
}
