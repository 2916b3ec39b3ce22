// Writes a WB-like pickup-point database to try the program without the WB
// application, and changes it the way WB would while the program runs.
//
//   wb_fixture write PATH [--variant NAME] [--journal] [--rows N]
//       A database with one sample item per outcome (see below), plus N
//       filler goods rows. NAME: full (default), no-acceptance, no-status,
//       no-sign-table, no-goods, empty-goods, not-sqlite.
//   wb_fixture accept PATH CODE CELL
//       WB accepts an item now: its row gets the cell and a fresh mark.
//   wb_fixture journal PATH on|off
//       Leaves or removes a "-journal" file beside the database.
//
// Sample codes of "write" (marks relative to the time of writing):
//   2040000000017  cell 57, accepted just now          -> printed
//   2040000000024  cell 12, accepted 2 days ago, on try-on -> skipped, issue
//   2040000000031  cell 33, accepted 2 days ago, returned  -> skipped, return
//   2040000000048  cell 48, accepted 2 days ago, no signs  -> re-acceptance
//   2040000000055  being accepted, no cell yet             -> not found
//   2040000000062  goods of another pickup point           -> not found
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "fixtures/wb_fixture.h"
#include "guarded_main.h"

namespace {

using morvane::testing::WbFixture;
using morvane::testing::WbGoods;
using morvane::testing::WbVariant;

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

WbGoods goods(const std::string& code, std::int64_t cell, std::int64_t mark, const char* status = "GOODS_READY") {
  WbGoods g;
  g.item_uid = "uid-" + code;
  g.cell = cell;
  g.acceptance = mark;
  g.status = std::string(status);
  g.buyer_sid = std::string();
  g.scanned_code = code;
  g.barcode = code;
  return g;
}

WbFixture sample(std::int64_t filler) {
  constexpr std::int64_t kTwoDays = 2 * 86'400'000;
  std::int64_t now = now_ms();
  WbFixture f;
  f.goods = {goods("2040000000017", 57, now), goods("2040000000024", 12, now - kTwoDays),
             goods("2040000000031", 33, now - kTwoDays, "RETURN_PENDING"),
             goods("2040000000048", 48, now - kTwoDays)};
  for (std::int64_t i = 0; i < filler; ++i) {
    char code[32];
    std::snprintf(code, sizeof code, "29%011lld", static_cast<long long>(i));
    f.goods.push_back(goods(code, 100 + i % 900, now - kTwoDays - i * 1000));
  }
  f.try_on_goods = {{"buyer-1", "uid-2040000000024"}};
  f.try_on_buyers = {"buyer-1"};
  f.returned_goods = {"uid-2040000000031"};
  f.pending = {{std::string("2040000000055"), {}}};
  f.foreign = {{std::string("2040000000062"), {}, {}}};
  return f;
}

int usage() {
  std::fprintf(stderr,
               "usage: wb_fixture write PATH [--variant NAME] [--journal] [--rows N]\n"
               "       wb_fixture accept PATH CODE CELL\n"
               "       wb_fixture journal PATH on|off\n");
  return 2;
}

int fail(const std::string& error) {
  std::fprintf(stderr, "wb_fixture: %s\n", error.c_str());
  return 1;
}

int write(int argc, char** argv) {
  static const std::map<std::string, WbVariant> kVariants = {
      {"full", WbVariant::full},
      {"no-acceptance", WbVariant::no_acceptance_column},
      {"no-status", WbVariant::no_status_columns},
      {"no-sign-table", WbVariant::no_sign_table},
      {"no-goods", WbVariant::no_goods_table},
      {"empty-goods", WbVariant::empty_goods},
      {"not-sqlite", WbVariant::not_sqlite}};
  std::string path = argv[2];
  WbVariant variant = WbVariant::full;
  bool journal = false;
  std::int64_t rows = 0;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--journal") {
      journal = true;
    } else if (arg == "--variant" && i + 1 < argc && kVariants.count(argv[i + 1])) {
      variant = kVariants.at(argv[++i]);
    } else if (arg == "--rows" && i + 1 < argc) {
      rows = std::strtoll(argv[++i], nullptr, 10);
    } else {
      return usage();
    }
  }
  WbFixture f = sample(rows);
  f.variant = variant;
  f.journal = journal;
  if (auto e = morvane::testing::write_wb_fixture(path, f); !e.empty()) return fail(e);
  std::printf("%s\n", path.c_str());
  return 0;
}

int accept(char** argv) {
  std::string path = argv[2];
  std::string code = argv[3];
  WbGoods item = goods(code, std::strtoll(argv[4], nullptr, 10), now_ms());
  if (auto e = morvane::testing::put_wb_goods(path, item); !e.empty()) return fail(e);
  return 0;
}

int journal(char** argv) {
  std::string file = std::string(argv[2]) + "-journal";
  if (std::strcmp(argv[3], "on") == 0) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    return out ? 0 : fail("cannot write " + file);
  }
  if (std::strcmp(argv[3], "off") == 0) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return ec ? fail(ec.message()) : 0;
  }
  return usage();
}

int run(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string cmd = argv[1];
  if (cmd == "write") return write(argc, argv);
  if (cmd == "accept" && argc == 5) return accept(argv);
  if (cmd == "journal" && argc == 4) return journal(argv);
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  return morvane::tools::guarded_main("wb_fixture", [&] { return run(argc, argv); });
}
