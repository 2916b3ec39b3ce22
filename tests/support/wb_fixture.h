// A WB-like pickup-point database for tests, benchmarks and the wb_fixture
// tool: the tables and columns the lookup reads, in the variants it tells
// apart. Columns whose stored value class matters (cell, acceptance mark,
// codes) are untyped, so a value keeps the class it was written with; the
// numeric codes shk_code and sticker_code are INTEGER columns as in WB.
// Rollback journal only, never WAL.
//
// The writer is a library of its own (SQLite and the standard library only),
// linked by the tests, the benchmarks and the wb_fixture tool alike.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace morvane::testing {

struct WbBlob {
  std::string bytes;
};
// NULL, integer, real, text or blob, stored as exactly that class.
using WbValue = std::variant<std::monostate, std::int64_t, double, std::string, WbBlob>;

struct WbGoods {
  WbValue item_uid{};
  WbValue cell{};
  WbValue acceptance{};  // acceptance_unix_timestamp, ms since 1970 UTC
  WbValue status{};
  WbValue buyer_sid{};
  WbValue scanned_code{};
  WbValue encoded_scanned_code{};
  WbValue ext_barcode{};
  WbValue barcode{};
  WbValue shk_code{};
  WbValue sticker_code{};
};

enum class WbVariant {
  full,
  no_acceptance_column,  // goods table without acceptance_unix_timestamp
  no_status_columns,     // goods table without status and buyer_sid
  no_sign_table,         // returned_goods missing
  no_goods_table,        // goods_in_pick_point missing
  empty_goods,           // goods table present, rows not written
  not_sqlite,            // a file that is not an SQLite database
};

struct WbFixture {
  WbVariant variant = WbVariant::full;
  std::vector<WbGoods> goods;
  std::vector<std::array<WbValue, 3>> foreign;  // goods_not_in_pickpoint: shk, sticker, ext_barcode
  std::vector<std::array<WbValue, 2>> pending;  // pending_goods: scanned_code, encoded_scanned_code
  std::vector<std::string> try_on_buyers;       // buyers_on_try_on.buyer_sid
  std::vector<std::array<std::string, 2>> try_on_goods;  // goods_on_try_on: buyer_sid, goods_uid
  std::vector<std::string> return_goods;                 // return_goods.goods_uid
  std::vector<std::string> returned_goods;               // returned_goods.item_uid
  bool journal = false;  // leave a "-journal" file beside the database
  // Indexes on the code columns and on the two cast expressions the lookup
  // matches, as a WB file that carries them would have (ours never writes
  // the real file, so both regimes are tested and measured).
  bool indexes = false;
};

// Row `i` of a large goods table for the benchmarks: code filler_code(i),
// accepted i seconds before `now_ms`, every seventh issued, every fifth
// reserved by a buyer.
std::string filler_code(int i);
WbGoods filler_goods(int i, std::int64_t now_ms);

// Writes the fixture to `path`, replacing what is there in one rename.
// Returns the error text, empty on success.
std::string write_wb_fixture(const std::string& path, const WbFixture& f);

// Runs `sql` on a copy of the database moved over it, as the WB application's
// writes appear to a reader that opens afresh.
std::string update_wb_fixture(const std::string& path, const std::string& sql);

// Replaces the goods rows with the item's scanned code by the item (WB
// accepting or moving it), on a copy moved over the database.
std::string put_wb_goods(const std::string& path, const WbGoods& item);

}  // namespace morvane::testing
