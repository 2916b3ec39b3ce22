#include "wbdb/wb_snapshot.h"

#include "core/sqlite_statement.h"
#include "wbdb/sql_value.h"

namespace morvane {

namespace {

constexpr const char* kGoodsCodeColumns[] = {
    "scanned_code", "encoded_scanned_code", "ext_barcode", "barcode",
    "cast(shk_code as text)", "cast(sticker_code as text)"};
constexpr int kGoodsCodeColumnCount = 6;

std::string in_lists(const char* const* columns, int count, const std::string& p) {
  std::string w;
  for (int k = 0; k < count; ++k) {
    if (k > 0) w += " or ";
    w += columns[k];
    w += " in (" + p + ")";
  }
  return w;
}

// Binds the batch once for each "in" list, in order.
bool bind_batch(sqlite3_stmt* stmt, const std::vector<std::string>& batch, int lists) {
  int n = static_cast<int>(batch.size());
  for (int k = 0; k < lists; ++k)
    for (int i = 0; i < n; ++i) {
      const std::string& code = batch[static_cast<std::size_t>(i)];
      if (sqlite3_bind_text(stmt, k * n + i + 1, code.data(), static_cast<int>(code.size()),
                            SQLITE_TRANSIENT) != SQLITE_OK)
        return false;
    }
  return true;
}

std::string text_or_empty(sqlite3_stmt* stmt, int col) {
  return sql_value_text(sqlite3_column_value(stmt, col)).value_or(std::string());
}

void read_goods_row(sqlite3_stmt* stmt, const std::vector<std::string>& batch, LookupSnapshot& snap) {
  WbGoodsRow row;
  row.item_uid = text_or_empty(stmt, 0);
  row.cell = sql_value_text(sqlite3_column_value(stmt, 1));
  row.acceptance = sql_value_mark(sqlite3_column_value(stmt, 2));
  row.status = text_or_empty(stmt, 3);
  row.buyer_sid = text_or_empty(stmt, 4);
  for (int col = 5; col < 5 + kGoodsCodeColumnCount; ++col) {
    auto value = sql_value_text(sqlite3_column_value(stmt, col));
    if (!value) continue;
    for (const std::string& code : batch)
      if (code == *value) {
        snap.rows[code] = row;
        break;
      }
  }
}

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
  std::string sql = "select item_uid, cell, ";
  sql += has_acceptance_column ? "acceptance_unix_timestamp" : "null";
  sql += has_status_columns ? ", coalesce(status, ''), coalesce(buyer_sid, ''), " : ", '', '', ";
  for (int k = 0; k < kGoodsCodeColumnCount; ++k) {
    if (k > 0) sql += ", ";
    sql += kGoodsCodeColumns[k];
  }
  sql += " from goods_in_pick_point where ";
  sql += in_lists(kGoodsCodeColumns, kGoodsCodeColumnCount, placeholder_list(n));
  return sql;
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

std::expected<LookupSnapshot, std::string> read_snapshot(sqlite3* db,
                                                         const std::vector<std::string>& batch,
                                                         bool has_acceptance_column,
                                                         bool has_status_columns) {
  LookupSnapshot snap;
  std::size_t n = batch.size();
  auto goods = run_batched(db, goods_query(n, has_acceptance_column, has_status_columns), batch,
                           kGoodsCodeColumnCount,
                           [&](sqlite3_stmt* s) { read_goods_row(s, batch, snap); });
  if (!goods) return std::unexpected(goods.error());
  auto foreign = run_batched(db, foreign_query(n), batch, 3,
                             [&](sqlite3_stmt* s) { read_code_row(s, snap.foreign_codes); });
  if (!foreign) return std::unexpected(foreign.error());
  auto pending = run_batched(db, pending_query(n), batch, 2,
                             [&](sqlite3_stmt* s) { read_code_row(s, snap.pending_codes); });
  if (!pending) return std::unexpected(pending.error());

  bool ok = true;
  ok &= load_code_set(db, "buyers_on_try_on", "buyer_sid", snap.try_on_buyers);
  ok &= load_code_set(db, "goods_on_try_on", "buyer_sid", snap.try_on_buyers);
  ok &= load_code_set(db, "goods_on_try_on", "goods_uid", snap.try_on_items);
  ok &= load_code_set(db, "return_goods", "goods_uid", snap.returned_items);
  ok &= load_code_set(db, "returned_goods", "item_uid", snap.returned_items);
  snap.signs_read = ok;
  return snap;
}

}  // namespace morvane
