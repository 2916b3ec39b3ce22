// What one lookup pass reads from the WB database for a batch of codes, and
// the statements that read it. Every code is bound, never written into SQL.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

struct sqlite3;

namespace morvane {

// One row of the batched goods query.
struct WbGoodsRow {
  std::optional<std::int64_t> acceptance;  // ms since 1970 UTC
  std::string item_uid;                    // empty when NULL
  std::string status;                      // empty when NULL
  std::string buyer_sid;                   // empty when NULL
  std::optional<std::string> cell;         // none when NULL

  bool operator==(const WbGoodsRow&) const = default;
};

using CodeSet = std::unordered_set<std::string>;

// Everything one pass reads before it decides; built afresh every pass.
struct LookupSnapshot {
  std::map<std::string, WbGoodsRow> rows;  // batch code -> its goods row (last one wins)
  std::vector<std::string> foreign_codes;  // codes of goods of another pickup point
  std::vector<std::string> pending_codes;  // codes WB is still accepting
  CodeSet try_on_buyers;
  CodeSet try_on_items;
  CodeSet returned_items;
  bool signs_read = false;  // all five sign reads could be prepared

  bool operator==(const LookupSnapshot&) const = default;
};

// "?" n times, separated by ",".
std::string placeholder_list(std::size_t n);
std::string goods_query(std::size_t n, bool has_acceptance_column, bool has_status_columns);
std::string foreign_query(std::size_t n);
std::string pending_query(std::size_t n);

// Adds column 1 of "select column from table" to `set`; false when the
// statement cannot be prepared. A stepping error keeps what was read.
bool load_code_set(sqlite3* db, const char* table, const char* column, CodeSet& set);

// Runs the goods, foreign and pending queries for the batch and reads the
// five sign sets. The SQLite error text when one of the three queries fails.
std::expected<LookupSnapshot, std::string> read_snapshot(sqlite3* db,
                                                         const std::vector<std::string>& batch,
                                                         bool has_acceptance_column,
                                                         bool has_status_columns);

// A snapshot and, when the goods table is read by walking all of it anyway,
// the largest acceptance mark taken in the same walk.
struct WbRead {
  LookupSnapshot snapshot;
  bool max_read = false;
  std::optional<std::int64_t> max;  // as previous_max_query gives it
};

// read_snapshot that also takes the largest mark where that costs no walk of
// its own: with the acceptance column, and when both the goods query and the
// previous-maximum query walk the whole table in its own order (no index
// serves them), the goods rows and the maximum come from one walk, in that
// order, so the rows found and the maximum are exactly those of the two.
std::expected<WbRead, std::string> read_snapshot_and_max(sqlite3* db, const std::vector<std::string>& batch,
                                                        bool has_acceptance_column, bool has_status_columns);

// The largest acceptance mark of the goods table: column 0 when it is an
// integer, none when it is NULL or of another class; the SQLite error text
// when the query fails.
inline constexpr const char* kPreviousMaxQuery = "select max(acceptance_unix_timestamp) from goods_in_pick_point";
std::expected<std::optional<std::int64_t>, std::string> previous_max_query(sqlite3* db);

}  // namespace morvane
