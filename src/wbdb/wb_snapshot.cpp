/*
 * Reads what one lookup pass needs over the caller's connection: the goods rows that match the
 * batch, the foreign and pending codes, and the sign sets. The goods come from a plain select or,
 * where the query plans allow it, from a single table walk that also yields the largest acceptance
 * mark through an SQL function registered for it. Both ways decode a row with the same function,
 * so the select list and that decoder must keep the same column order. A failed goods, foreign or
 * pending query ends the read, while a sign table that cannot be prepared only leaves signs_read
 * false.
 */
#include "wbdb/wb_snapshot.h"

#include <string_view>

#include "core/sqlite_statement.h"
#include "wbdb/sql_value.h"

namespace morvane {

namespace {

// The casts make the two numeric codes comparable with the batch, whose codes are bound as text
// and compared as strings again when a row is decoded.
constexpr const char* kGoodsCodeColumns[] = {
    "scanned_code", "encoded_scanned_code", "ext_barcode", "barcode",
    "cast(shk_code as text)", "cast(sticker_code as text)"};
// Must equal the length of the array above: it sets how many lists are bound and how many code
// columns are read.
constexpr int kGoodsCodeColumnCount = 6;

// For columns a and b and p "?,?" this gives "a in (?,?) or b in (?,?)". Every list has
// placeholders of its own, so the batch has to be bound once per column.
std::string in_lists(const char* const* columns, int count, const std::string& p) {
  std::string w;
  for (int k = 0; k < count; ++k) {
    if (k > 0) w += " or ";
    w += columns[k];
    w += " in (" + p + ")";
  }
  return w;
}

// A missing column is replaced by null or '' instead of being left out, so the result keeps eleven
// columns at fixed positions and the decoder needs no flags.
std::string goods_columns(bool has_acceptance_column, bool has_status_columns) {
  std::string cols = "item_uid, cell, ";
  cols += has_acceptance_column ? "acceptance_unix_timestamp" : "null";
  cols += has_status_columns ? ", coalesce(status, ''), coalesce(buyer_sid, ''), " : ", '', '', ";
  for (int k = 0; k < kGoodsCodeColumnCount; ++k) {
    if (k > 0) cols += ", ";
    cols += kGoodsCodeColumns[k];
  }
  return cols;
}

// A batch of n codes takes 6 * n parameters, which must stay within SQLite's limit. With n = 0 the
// lists are empty, which SQLite accepts and which match nothing.
std::string goods_condition(std::size_t n) {
  return in_lists(kGoodsCodeColumns, kGoodsCodeColumnCount, placeholder_list(n));
}

// Binds the batch once for each "in" list, in order.
bool bind_batch(sqlite3_stmt* stmt, const std::vector<std::string>& batch, int lists) {
  int n = static_cast<int>(batch.size());
  for (int k = 0; k < lists; ++k)
    for (int i = 0; i < n; ++i) {
      const std::string& code = batch[static_cast<std::size_t>(i)];
      // Parameters count from 1: with n = 3, the code at i = 1 in list k = 2 gets index 2 * 3 + 1
      // + 1 = 8.
      if (sqlite3_bind_text(stmt, k * n + i + 1, code.data(), static_cast<int>(code.size()),
                            SQLITE_TRANSIENT) != SQLITE_OK)
        return false;
    }
  return true;
}

constexpr int kGoodsColumns = 5 + kGoodsCodeColumnCount;

// One goods row from its eleven values: item_uid, cell, mark, status,
// buyer_sid, then the six code columns.
void read_goods_values(sqlite3_value* const* v, const std::vector<std::string>& batch, LookupSnapshot& snap) {
  WbGoodsRow row;
  row.item_uid = sql_value_text(v[0]).value_or(std::string());
  row.cell = sql_value_text(v[1]);
  row.acceptance = sql_value_mark(v[2]);
  row.status = sql_value_text(v[3]).value_or(std::string());
  row.buyer_sid = sql_value_text(v[4]).value_or(std::string());
  for (int col = 5; col < kGoodsColumns; ++col) {
    auto value = sql_value_text(v[col]);
    if (!value) continue;
    // The break ends the search for this column's value only, so a row whose scanned_code and
    // barcode are both in the batch is stored under both codes.
    for (const std::string& code : batch)
      if (code == *value) {
        snap.rows[code] = row;
        break;
      }
  }
}

// Gathers the columns into an array of values, the form in which an SQL function gets its
// arguments, so that both ways of reading share read_goods_values.
void read_goods_row(sqlite3_stmt* stmt, const std::vector<std::string>& batch, LookupSnapshot& snap) {
  sqlite3_value* v[kGoodsColumns];
  for (int col = 0; col < kGoodsColumns; ++col) v[col] = sqlite3_column_value(stmt, col);
  read_goods_values(v, batch, snap);
}

// Puts the codes of all columns into one flat list and leaves out NULLs; which column a code came
// from is not kept.
void read_code_row(sqlite3_stmt* stmt, std::vector<std::string>& out) {
  int cols = sqlite3_column_count(stmt);
  for (int c = 0; c < cols; ++c)
    if (auto v = sql_value_text(sqlite3_column_value(stmt, c))) out.push_back(std::move(*v));
}

// Prepares, binds and steps one batched statement, handing every row on.
template <class OnRow>
std::expected<void, std::string> run_batched(sqlite3* db, const std::string& sql,
                                             const std::vector<std::string>& batch, int lists,
                                             OnRow on_row) {
  std::string error;
  SqliteStatement stmt = prepare_statement(db, sql, &error);
  if (!stmt) return std::unexpected(error);
  if (!bind_batch(stmt.get(), batch, lists)) return std::unexpected(std::string(sqlite3_errmsg(db)));
  for (;;) {
    int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) return {};
    // Rows already handed on are not taken back, so a caller must drop its partial result on an
    // error.
    if (rc != SQLITE_ROW) return std::unexpected(std::string(sqlite3_errmsg(db)));
    on_row(stmt.get());
  }
}

}  // namespace

std::string placeholder_list(std::size_t n) {
  std::string p;
  for (std::size_t i = 0; i < n; ++i) p += i == 0 ? "?" : ",?";
  return p;
}

std::string goods_query(std::size_t n, bool has_acceptance_column, bool has_status_columns) {
  return "select " + goods_columns(has_acceptance_column, has_status_columns) +
         " from goods_in_pick_point where " + goods_condition(n);
}

std::string foreign_query(std::size_t n) {
  constexpr const char* cols[] = {"shk", "sticker", "ext_barcode"};
  return "select shk, sticker, ext_barcode from goods_not_in_pickpoint where " +
         in_lists(cols, 3, placeholder_list(n));
}

std::string pending_query(std::size_t n) {
  constexpr const char* cols[] = {"scanned_code", "encoded_scanned_code"};
  return "select scanned_code, encoded_scanned_code from pending_goods where " +
         in_lists(cols, 2, placeholder_list(n));
}

bool load_code_set(sqlite3* db, const char* table, const char* column, CodeSet& set) {
  // Table and column are our own constants, never outside input.
  SqliteStatement stmt = prepare_statement(db, std::string("select ") + column + " from " + table);
  if (!stmt) return false;
  while (sqlite3_step(stmt.get()) == SQLITE_ROW)
    if (auto v = sql_value_text(sqlite3_column_value(stmt.get(), 0))) set.insert(std::move(*v));
  return true;
}

namespace {

// The foreign and pending queries, then the five sign sets.
std::expected<void, std::string> read_after_goods(sqlite3* db, const std::vector<std::string>& batch,
                                                  LookupSnapshot& snap) {
  std::size_t n = batch.size();
  auto foreign = run_batched(db, foreign_query(n), batch, 3,
                             [&](sqlite3_stmt* s) { read_code_row(s, snap.foreign_codes); });
  if (!foreign) return foreign;
  auto pending = run_batched(db, pending_query(n), batch, 2,
                             [&](sqlite3_stmt* s) { read_code_row(s, snap.pending_codes); });
  if (!pending) return pending;

  bool ok = true;
  // `&=` does not short-circuit, so a table that cannot be prepared does not stop the later ones
  // from being loaded. The buyers from both try-on tables end up in one set, as do the items from
  // both return tables.
  ok &= load_code_set(db, "buyers_on_try_on", "buyer_sid", snap.try_on_buyers);
  ok &= load_code_set(db, "goods_on_try_on", "buyer_sid", snap.try_on_buyers);
  ok &= load_code_set(db, "goods_on_try_on", "goods_uid", snap.try_on_items);
  ok &= load_code_set(db, "return_goods", "goods_uid", snap.returned_items);
  ok &= load_code_set(db, "returned_goods", "item_uid", snap.returned_items);
  snap.signs_read = ok;
  return {};
}

// The statement walks the goods table whole, in the table's own order, with
// no index: its plan is one step on the table and names none.
bool walks_goods_table(sqlite3* db, const std::string& sql) {
  // Explaining does not run the query itself, so its parameters can stay unbound.
  SqliteStatement plan = prepare_statement(db, "explain query plan " + sql);
  if (!plan) return false;
  int steps = 0;
  bool plain = false;
  while (sqlite3_step(plan.get()) == SQLITE_ROW) {
    ++steps;
    // Column 3 of a plan row is its description. A step that uses an index has more text after the
    // table name, such as "USING INDEX", and so fails the exact comparisons below.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(plan.get(), 3));
    std::string_view detail = text ? text : "";
    // A single max() over a table without an index on the mark reads "SEARCH".
    plain = detail == "SCAN goods_in_pick_point" || detail == "SEARCH goods_in_pick_point" ||
            detail == "SCAN TABLE goods_in_pick_point" || detail == "SEARCH TABLE goods_in_pick_point";
  }
  // `plain` describes the last step alone, which is enough because exactly one step is allowed.
  return steps == 1 && plain;
}

// Where the walk hands each matching goods row: the same reading as the goods
// query's rows, in the same order.
struct GoodsSink {
  const std::vector<std::string>* batch;
  LookupSnapshot* snap;
};

void goods_row_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc == kGoodsColumns) {
    auto* sink = static_cast<GoodsSink*>(sqlite3_user_data(ctx));
    read_goods_values(argv, *sink->batch, *sink->snap);
  }
  // The result is the same for every row, so a row handed to the sink also passes the "where" and
  // counts towards the maximum.
  sqlite3_result_int(ctx, 1);
}

constexpr const char* kGoodsRowFunction = "morvane_goods_row";

// One walk of the goods table: every row counts towards the maximum, the rows
// of the goods condition are handed to the sink as the goods query returns
// them. count(*) keeps SQLite from reading max() off an index instead.
std::string goods_and_max_query(std::size_t n, bool has_status_columns) {
  // The "else 1" lets through the rows that do not match, including those where the condition is
  // NULL because a code column is. Without it the maximum would cover the batch's rows only.
  return std::string("select max(acceptance_unix_timestamp), count(*) from goods_in_pick_point where case when ") +
         goods_condition(n) + " then " + kGoodsRowFunction + "(" + goods_columns(true, has_status_columns) +
         ") else 1 end";
}

std::optional<std::int64_t> integer_or_none(sqlite3_stmt* stmt) {
  // max() over an empty table gives a row holding NULL, which becomes none. SQLite sorts text
  // above numbers, so a single mark stored as text also makes the result none.
  if (sqlite3_column_type(stmt, 0) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(stmt, 0);
}

// The goods rows and the maximum from one walk; none when the table is not
// read by a plain walk (then the two are read apart).
std::optional<std::expected<std::optional<std::int64_t>, std::string>> read_goods_and_max(
    sqlite3* db, const std::vector<std::string>& batch, bool has_status_columns, LookupSnapshot& snap) {
  const std::string walk = goods_and_max_query(batch.size(), has_status_columns);
  // The order of rows matters because the last match for a code wins: a goods query served by an
  // index could meet them in another order and keep a different row than the walk.
  if (!walks_goods_table(db, goods_query(batch.size(), true, has_status_columns)) ||
      !walks_goods_table(db, kPreviousMaxQuery))
    return std::nullopt;
  GoodsSink sink{&batch, &snap};
  // Direct calls only: nothing in the WB file's schema can call it.
  if (sqlite3_create_function_v2(db, kGoodsRowFunction, kGoodsColumns, SQLITE_UTF8 | SQLITE_DIRECTONLY, &sink,
                                 goods_row_function, nullptr, nullptr, nullptr) != SQLITE_OK ||
      !walks_goods_table(db, walk))
    return std::nullopt;
  std::optional<std::int64_t> max;
  // The aggregate returns its one row after the whole table has been walked, so by the time `max`
  // is set the sink has received every matching goods row.
  auto walked = run_batched(db, walk, batch, kGoodsCodeColumnCount,
                            [&](sqlite3_stmt* s) { max = integer_or_none(s); });
  // Passing no callbacks removes the function, which holds a pointer to the local `sink`. Name,
  // argument count and encoding have to match the registration.
  sqlite3_create_function_v2(db, kGoodsRowFunction, kGoodsColumns, SQLITE_UTF8, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
  if (!walked) return std::unexpected(walked.error());
  return max;
}

}  // namespace

std::expected<LookupSnapshot, std::string> read_snapshot(sqlite3* db, const std::vector<std::string>& batch,
                                                         bool has_acceptance_column, bool has_status_columns) {
  LookupSnapshot snap;
  auto goods = run_batched(db, goods_query(batch.size(), has_acceptance_column, has_status_columns), batch,
                           kGoodsCodeColumnCount, [&](sqlite3_stmt* s) { read_goods_row(s, batch, snap); });
  if (!goods) return std::unexpected(goods.error());
  if (auto rest = read_after_goods(db, batch, snap); !rest) return std::unexpected(rest.error());
  return snap;
}

std::expected<WbRead, std::string> read_snapshot_and_max(sqlite3* db, const std::vector<std::string>& batch,
                                                        bool has_acceptance_column, bool has_status_columns) {
  WbRead read;
  if (has_acceptance_column) {
    // The outer optional is empty when no walk was possible. Those exits come before any row is
    // read, so the snapshot is still untouched and the separate read below can start afresh.
    if (auto walked = read_goods_and_max(db, batch, has_status_columns, read.snapshot)) {
      if (!*walked) return std::unexpected(walked->error());
      read.max_read = true;
      read.max = **walked;
      if (auto rest = read_after_goods(db, batch, read.snapshot); !rest) return std::unexpected(rest.error());
      return read;
    }
  }
  // max_read stays false on this path, which lets the caller tell a maximum that was not read from
  // one that was read and is none.
  auto snap = read_snapshot(db, batch, has_acceptance_column, has_status_columns);
  if (!snap) return std::unexpected(snap.error());
  read.snapshot = std::move(*snap);
  return read;
}

std::expected<std::optional<std::int64_t>, std::string> previous_max_query(sqlite3* db) {
  std::string error;
  SqliteStatement stmt = prepare_statement(db, kPreviousMaxQuery, &error);
  if (!stmt) return std::unexpected(error);
  // An aggregate without "group by" yields a row even for an empty table, so anything other than a
  // row here is an error.
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return std::unexpected(std::string(sqlite3_errmsg(db)));
  return integer_or_none(stmt.get());
}

}  // namespace morvane
