// Scan-to-print-request latency: from a code leaving the keyboard hook to its
// print job reaching the print channel, for items the fixture WB database
// holds as just accepted, one scan at a time as a worker scans. The lookup
// confirms a row in two passes, so a reader that reads the file once per scan
// needs one walk of the goods table plus the pass interval: that floor is
// taken beside each scan, on the same file in the same state, and each
// scan's latency is held against its own.
//
// Two ways the file behaves between scans: it stays as it is, or the WB
// application writes it just before each scan (nothing kept from the last
// scan then applies). Without indexes at 20,000, 200,000 and 1,000,000 goods
// rows, and indexed at 200,000.
//
//   bench_scan_latency [SCANS] [PASS_MS]     (defaults 12, 200)
#include <sqlite3.h>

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
#include "interleaved.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/harness.h"
#include "scan/scan_consumer.h"
#include "stats/stats_store.h"
#include "core/sqlite_statement.h"
#include "fixtures/wb_fixture.h"
#include "wbdb/wb_database.h"
#include "wbdb/wb_snapshot.h"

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


// The goods query for one code, stepped to its end.
class SqliteStatementHolder {
 public:
  SqliteStatementHolder(sqlite3* db, const std::string& sql) : stmt_(prepare_statement(db, sql)) {}
  bool run(const std::string& code) {
    if (!stmt_) return false;
    for (int k = 0; k < 6; ++k) bind_text(stmt_.get(), k + 1, code);
    int rc;
    while ((rc = sqlite3_step(stmt_.get())) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE;
  }

 private:
  SqliteStatement stmt_;
};

struct Regime {
  int rows;  // goods rows in all, the scanned items among them
  bool indexes;
};

struct Run {
  int scans, pass_ms;
  bool written_before_each_scan;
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

// Writes the file in place as the WB application does, away from the items.
void touch_file(const std::string& path, int round) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    const std::string sql = "update goods_in_pick_point set status = 'GOODS_READY_" + std::to_string(round) +
                            "' where rowid = (select max(rowid) from goods_in_pick_point)";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
}

// One walk of the goods table for one code on a connection of its own, as a
// pass reads; -1 when it failed.
double one_walk_ms(const std::string& db_path, const std::string& code) {
  bool ok = false;
  const double ms = bench::time_ms([&] {
    auto db = open_wb_db(db_path);
    if (!db) return;
    SqliteStatementHolder stmt(db->get(), goods_query(1, true, true));
    ok = stmt.run(code);
  });
  return ok ? ms : -1;
}

// Scans one code at a time against a fresh core, the fixture database and an
// in-memory statistics store, the next once the last one's job has come and
// the lookup has ended. Beside each scan, before or after it in turn, one
// walk with the lookup idle; each round is the scan's latency and its floor,
// the walk plus the pass interval. Nothing when a job never came.
std::optional<bench::Interleaved> measure(const std::string& db_path, const Run& run) {
  Settings settings;
  auto wb = make_wb_database(settings, db_path);
  wb->timing.pass_pause = std::chrono::milliseconds(run.pass_ms);
  (void)probe_wb_db(*wb);
  auto stats = open_memory_stats_db();
  if (!stats) return std::nullopt;
  auto [tx, rx] = Channel<PrintJob>::create();
  auto core = make_core(CoreInit{settings, wb, std::move(*stats), std::move(tx), ""});
  std::atomic<int> printed{0};
  std::atomic<Clock::rep> printed_at{0};
  // Stands in for the print worker: takes each job and frees its queue place.
  std::thread printer([&, rx = std::move(rx)]() mutable {
    for (int got = 0; got < run.scans; ++got) {
      if (!rx.recv()) return;
      printed_at = Clock::now().time_since_epoch().count();
      core->queue_len.fetch_sub(1);
      ++printed;
    }
  });
  const auto wait_idle = [&] {
    const auto idle_by = Clock::now() + std::chrono::seconds(20);
    while (wb->lookup_running && Clock::now() < idle_by) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  bench::Interleaved rounds;
  for (int i = 0; i < run.scans; ++i) {
    wait_idle();
    if (run.written_before_each_scan) touch_file(db_path, i);
    const bool walk_first = rounds.floor_first();
    double walk = walk_first ? one_walk_ms(db_path, scanned_code(i)) : 0;
    const auto sent = Clock::now();
    consume_scan(core, scanned_code(i));
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (printed.load() <= i && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (printed.load() <= i) {
      printer.detach();  // still waiting on the channel; the process ends soon
      return std::nullopt;
    }
    const auto at = Clock::time_point(Clock::duration(printed_at.load()));
    if (!walk_first) {
      wait_idle();
      walk = one_walk_ms(db_path, scanned_code(i));
    }
    if (walk < 0) {
      printer.detach();
      return std::nullopt;
    }
    rounds.add(std::chrono::duration<double, std::milli>(at - sent).count(), walk + run.pass_ms);
  }
  printer.join();
  return rounds;
}

bool run_regime(const World& world, const Regime& regime, const Run& run) {
  const std::string db_path =
      (world.root / ("wb-" + std::to_string(regime.rows) + (regime.indexes ? "-indexed" : "") + ".sqlite")).string();
  if (auto e = write_goods(db_path, regime, run.scans); !e.empty()) {
    std::fprintf(stderr, "fixture: %s\n", e.c_str());
    return false;
  }
  auto rounds = measure(db_path, run);
  std::printf("%9d goods rows, %-11s", regime.rows, regime.indexes ? "indexed:" : "no indexes:");
  if (!rounds) {
    std::printf(" some scans were not printed\n");
    return false;
  }
  std::printf(" max %7.1f ms, %s\n", bench::quantile(rounds->figures(), 1.0), rounds->summary("ms").c_str());
  std::fflush(stdout);
  std::error_code ec;
  fs::remove(db_path, ec);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int scans = argc > 1 ? std::atoi(argv[1]) : 12, pass_ms = argc > 2 ? std::atoi(argv[2]) : 200;
  if (scans < 1 || pass_ms < 1) return 2;
  World world;
  std::printf("scan-to-print-request latency, %d scans one at a time; lookup pass interval %d ms;\n"
              "floor of each scan: one walk of the goods table taken beside it, plus the pass interval\n",
              scans, pass_ms);
  bool ok = true;
  for (bool written : {false, true}) {
    std::printf(written ? "the WB file written just before each scan:\n" : "the WB file unchanged between scans:\n");
    const Run run{scans, pass_ms, written};
    for (int rows : {20'000, 200'000, 1'000'000}) ok = run_regime(world, {rows, false}, run) && ok;
    ok = run_regime(world, {200'000, true}, run) && ok;
  }
  // Workers may still be finishing their statuses: leave without tearing down.
  std::fflush(stdout);
  std::error_code ec;
  fs::remove_all(world.root, ec);
  std::_Exit(ok ? 0 : 1);
}
