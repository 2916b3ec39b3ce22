// One WB lookup pass (fresh immutable connection, the goods, foreign and
// pending queries for the batch, the five sign sets, classification of every
// open request) over 200,000 goods rows, with 1, 10 and 100 open codes.
// Prints the median time per pass and per code and the goods query's plan.
// The pass must stay well inside the 200 ms rhythm of the lookup thread.
// Its floor is the goods query alone on an open connection, run beside each
// pass; a memory-mapped pass is measured as a comparison.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/wb_fixture.h"
#include "interleaved.h"
#include "wbdb/wb_classify.h"
#include "wbdb/wb_database.h"
#include "wbdb/wb_snapshot.h"

namespace {

using namespace morvane;
using Clock = std::chrono::steady_clock;


std::string code_of(int i) { return testing::filler_code(i); }

std::string write_fixture(const std::string& path, int rows, bool indexes) {
  std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  testing::WbFixture f;
  f.indexes = indexes;
  f.goods.reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) f.goods.push_back(testing::filler_goods(i, now));
  for (int i = 0; i < 2000; ++i) {
    f.foreign.push_back({std::string("f" + std::to_string(i)), testing::WbValue{}, testing::WbValue{}});
    f.pending.push_back({std::string("p" + std::to_string(i)), testing::WbValue{}});
    f.try_on_buyers.push_back("buyer-" + std::to_string(i));
    f.try_on_goods.push_back({"buyer-" + std::to_string(i), "uid-" + std::to_string(i * 50)});
    f.return_goods.push_back("uid-" + std::to_string(i * 70));
    f.returned_goods.push_back("uid-" + std::to_string(i * 90));
  }
  return testing::write_wb_fixture(path, f);
}

// Bytes SQLite may map of the file; 0 reads it through the page cache.
constexpr sqlite3_int64 kTriedMapBytes = 1LL << 30;

// Everything a completed pass does apart from its locks and its sleep;
// `map_bytes` tries a memory-mapped connection.
double one_pass_ms(const std::string& path, const std::vector<std::string>& batch,
                   std::map<std::string, WbLookupRequest>& requests, sqlite3_int64 map_bytes = 0) {
  auto start = Clock::now();
  auto db = open_wb_db(path);
  if (!db) return -1;
  if (map_bytes > 0 &&
      sqlite3_exec(db->get(), ("pragma mmap_size=" + std::to_string(map_bytes)).c_str(), nullptr, nullptr,
                   nullptr) != SQLITE_OK)
    return -1;
  auto read = read_snapshot_and_max(db->get(), batch, true, true);
  db->reset();
  if (!read) return -1;
  ClassifyInputs in;
  in.now = platform::mono_now();
  for (auto& [code, request] : requests) classify_request(code, request, read->snapshot, in);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The goods query alone on an open connection: the full scan of the table.
double goods_query_ms(const std::string& path, const std::vector<std::string>& batch) {
  auto db = open_wb_db(path);
  if (!db) return -1;
  std::string sql = goods_query(batch.size(), true, true);
  auto start = Clock::now();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db->get(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return -1;
  int n = static_cast<int>(batch.size());
  for (int k = 0; k < 6; ++k)
    for (int i = 0; i < n; ++i)
      sqlite3_bind_text(stmt, k * n + i + 1, batch[static_cast<std::size_t>(i)].c_str(), -1, SQLITE_STATIC);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
  }
  sqlite3_finalize(stmt);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print_plan(const std::string& path) {
  auto db = open_wb_db(path);
  if (!db) return;
  sqlite3_stmt* stmt = nullptr;
  std::string sql = "explain query plan " + goods_query(1, true, true);
  if (sqlite3_prepare_v2(db->get(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return;
  for (int i = 1; i <= 6; ++i) sqlite3_bind_text(stmt, i, "x", 1, SQLITE_STATIC);
  while (sqlite3_step(stmt) == SQLITE_ROW)
    std::printf("  plan: %s\n", reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
  sqlite3_finalize(stmt);
}

// One regime: a fixture of `rows` goods rows, with or without the indexes a
// WB file may carry, and the passes for three batch sizes.
bool run_regime(const std::filesystem::path& dir, int rows, bool indexes) {
  std::string path = (dir / ("wb-" + std::to_string(rows) + (indexes ? "-indexed" : "") + ".sqlite")).string();
  if (auto e = write_fixture(path, rows, indexes); !e.empty()) {
    std::fprintf(stderr, "fixture: %s\n", e.c_str());
    return false;
  }
  const int passes_per_batch = rows >= 1'000'000 ? 5 : 15;
  std::printf("WB lookup pass over %d goods rows, %s (%d passes; floor: the goods query alone, beside each)\n", rows,
              indexes ? "indexed" : "no indexes", passes_per_batch);
  print_plan(path);
  for (int n : {1, 10, 100}) {
    std::vector<std::string> batch;
    std::map<std::string, WbLookupRequest> requests;
    for (int i = 0; i < n; ++i) {
      // Spread over the table; every tenth code is absent.
      std::string code = i % 10 == 9 ? "absent-" + std::to_string(i) : code_of(i * (rows / n));
      batch.push_back(code);
      requests[code] = WbLookupRequest{};
    }
    bench::Interleaved passes;
    std::vector<double> mapped;
    bool failed = false;
    for (int p = 0; p < passes_per_batch; ++p) {
      failed |= !passes.round([&] { return one_pass_ms(path, batch, requests); },
                              [&] { return goods_query_ms(path, batch); });
      mapped.push_back(one_pass_ms(path, batch, requests, kTriedMapBytes));
    }
    if (failed) {
      std::printf("batch %3d: a pass failed\n", n);
      continue;
    }
    const double median = passes.figure_median(), mapped_median = bench::quantile(mapped, 0.5);
    std::printf("batch %3d: %8.3f ms per code; pass %s; memory-mapped pass %.2f ms (%.2fx)\n",
                n, median / n, passes.summary("ms", 2).c_str(), mapped_median, mapped_median / median);
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return true;
}

}  // namespace

// The WB application decides whether its file carries indexes on the code
// columns; we only read it, so both regimes are measured.
int main() {
  auto dir = std::filesystem::temp_directory_path() /
             ("morvane-bench-wb-" + std::to_string(Clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  bool ok = run_regime(dir, 200'000, true);
  for (int rows : {10'000, 100'000, 200'000, 1'000'000}) ok = run_regime(dir, rows, false) && ok;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return ok ? 0 : 1;
}
