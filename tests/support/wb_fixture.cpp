/*
 * Writes SQLite test databases with tables of goods, buyers and returns, in variants that lack a
 * table or column or are no database at all. The work goes into a file beside the target, which is
 * closed and then renamed over it, so a failure before the rename leaves the target as it was.
 * Errors travel as text, with an empty string for success, and callers stop at the first that is
 * not empty. Calls for one path share the name of the temporary file, so they must run one after
 * another.
 */
#include "support/wb_fixture.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

namespace morvane::testing {

namespace {


// Closes the connection when its owner goes out of scope, which on each path here is before the
// file is renamed.
struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtCloser>;

// Runs one or more statements separated by semicolons. The message belongs to SQLite, so it is
// copied before sqlite3_free releases it.
std::string exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return "";
  std::string text = err ? err : "sqlite error";
  sqlite3_free(err);
  return text;
}

// Binds the value by the type it holds, so an integer, a real, a text and a blob each reach SQLite
// as such and an empty variant becomes NULL.
void bind_value(sqlite3_stmt* s, int i, const WbValue& v) {
  struct Binder {
    sqlite3_stmt* s;
    int i;
    void operator()(std::monostate) const { sqlite3_bind_null(s, i); }
    void operator()(std::int64_t x) const { sqlite3_bind_int64(s, i, x); }
    void operator()(double x) const { sqlite3_bind_double(s, i, x); }
    void operator()(const std::string& x) const {
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so the binding does not depend on how long
      // the value lives.
      sqlite3_bind_text(s, i, x.data(), static_cast<int>(x.size()), SQLITE_TRANSIENT);
    }
    void operator()(const WbBlob& x) const {
      sqlite3_bind_blob(s, i, x.bytes.data(), static_cast<int>(x.bytes.size()), SQLITE_TRANSIENT);
    }
  };
  std::visit(Binder{s, i}, v);
}

// Inserts every row of `rows` (each a list of values) with one statement.
template <class Rows, class Values>
std::string insert_all(sqlite3* db, const std::string& sql, const Rows& rows, Values values) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return sqlite3_errmsg(db);
  // Owns the statement from here on, so each return below finalises it; the error text is copied
  // into the result before that happens.
  Stmt stmt(raw);
  for (const auto& row : rows) {
    std::vector<WbValue> vs = values(row);
    // SQLite numbers parameters from 1, the vector from 0.
    for (std::size_t k = 0; k < vs.size(); ++k) bind_value(raw, static_cast<int>(k) + 1, vs[k]);
    if (sqlite3_step(raw) != SQLITE_DONE) return sqlite3_errmsg(db);
    // A statement must be reset before it can be bound again. Clearing sets the parameters back to
    // NULL, so a row with fewer values does not inherit those of the row before.
    sqlite3_reset(raw);
    sqlite3_clear_bindings(raw);
  }
  return "";
}

// Adapts rows held as fixed arrays to the vector that insert_all binds.
template <std::size_t N>
std::vector<WbValue> values_of(const std::array<WbValue, N>& row) {
  std::vector<WbValue> vs(N);
  for (std::size_t k = 0; k < N; ++k) vs[k] = row[k];
  return vs;
}

// Columns without a declared type store a value as it was bound. The two INTEGER columns convert:
// the text "123" is stored there as the number 123.
std::string goods_schema(WbVariant v) {
  std::string cols = "item_uid, cell";
  if (v != WbVariant::no_acceptance_column) cols += ", acceptance_unix_timestamp";
  if (v != WbVariant::no_status_columns) cols += ", status, buyer_sid";
  cols += ", scanned_code, encoded_scanned_code, ext_barcode, barcode, shk_code INTEGER, sticker_code INTEGER";
  return "create table goods_in_pick_point (" + cols + ");";
}

// The column list, the question marks and the values are built from the same two flags and must
// keep the same order. With both flags set there are 11 of each; without the status columns 9,
// without the acceptance column 10.
std::string insert_goods(sqlite3* db, const WbFixture& f) {
  bool mark = f.variant != WbVariant::no_acceptance_column;
  bool status = f.variant != WbVariant::no_status_columns;
  std::string cols = "item_uid, cell";
  std::string params = "?,?";
  if (mark) cols += ", acceptance_unix_timestamp", params += ",?";
  if (status) cols += ", status, buyer_sid", params += ",?,?";
  cols += ", scanned_code, encoded_scanned_code, ext_barcode, barcode, shk_code, sticker_code";
  params += ",?,?,?,?,?,?";
  std::string sql = "insert into goods_in_pick_point (" + cols + ") values (" + params + ")";
  // The lambda gives the values of one row in the order of `cols`; a column added above needs its
  // value here at the same place.
  return insert_all(db, sql, f.goods, [&](const WbGoods& g) {
    std::vector<WbValue> vs{g.item_uid, g.cell};
    if (mark) vs.push_back(g.acceptance);
    if (status) vs.push_back(g.status), vs.push_back(g.buyer_sid);
    for (const WbValue* c : {&g.scanned_code, &g.encoded_scanned_code, &g.ext_barcode, &g.barcode,
                             &g.shk_code, &g.sticker_code})
      vs.push_back(*c);
    return vs;
  });
}

std::string write_tables(sqlite3* db, const WbFixture& f) {
  // Test data needs no durability; without syncs a fixture is written at once.
  std::string schema = "pragma journal_mode=delete; pragma synchronous=off;";
  if (f.variant != WbVariant::no_goods_table) schema += goods_schema(f.variant);
  schema +=
      "create table goods_not_in_pickpoint (shk, sticker, ext_barcode);"
      "create table pending_goods (scanned_code, encoded_scanned_code);"
      "create table buyers_on_try_on (buyer_sid);"
      "create table goods_on_try_on (buyer_sid, goods_uid);"
      "create table return_goods (goods_uid);";
  if (f.variant != WbVariant::no_sign_table) schema += "create table returned_goods (item_uid);";
  if (auto e = exec(db, schema); !e.empty()) return e;
  // One transaction holds the rows and indexes, where otherwise each insert would commit on its
  // own. An early return leaves it uncommitted, and closing the connection rolls it back.
  if (auto e = exec(db, "begin"); !e.empty()) return e;
  auto text = [](const std::string& s) { return std::vector<WbValue>{s}; };
  std::string e;
  // empty_goods has the table but no rows; without the table, preparing the insert would fail.
  // From here `e` keeps the first error and the later steps are skipped.
  if (f.variant != WbVariant::no_goods_table && f.variant != WbVariant::empty_goods)
    e = insert_goods(db, f);
  if (e.empty())
    e = insert_all(db, "insert into goods_not_in_pickpoint values (?,?,?)", f.foreign,
                   values_of<3>);
  if (e.empty())
    e = insert_all(db, "insert into pending_goods values (?,?)", f.pending,
                   values_of<2>);
  if (e.empty()) e = insert_all(db, "insert into buyers_on_try_on values (?)", f.try_on_buyers, text);
  if (e.empty())
    e = insert_all(db, "insert into goods_on_try_on values (?,?)", f.try_on_goods,
                   [](const auto& r) { return std::vector<WbValue>{r[0], r[1]}; });
  if (e.empty()) e = insert_all(db, "insert into return_goods values (?)", f.return_goods, text);
  if (e.empty() && f.variant != WbVariant::no_sign_table)
    e = insert_all(db, "insert into returned_goods values (?)", f.returned_goods, text);
  if (!e.empty()) return e;
  // Indexes are built after the rows, which costs less than updating them at each insert. SQLite
  // uses the two on cast(... as text) only for queries that contain the same expression.
  if (f.indexes && f.variant != WbVariant::no_goods_table) {
    e = exec(db,
             "create index goods_scanned on goods_in_pick_point(scanned_code);"
             "create index goods_encoded on goods_in_pick_point(encoded_scanned_code);"
             "create index goods_ext on goods_in_pick_point(ext_barcode);"
             "create index goods_barcode on goods_in_pick_point(barcode);"
             "create index goods_shk_text on goods_in_pick_point(cast(shk_code as text));"
             "create index goods_sticker_text on goods_in_pick_point(cast(sticker_code as text));");
    if (!e.empty()) return e;
  }
  return exec(db, "commit");
}

std::string write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return out ? "" : "cannot write " + path;
}

// Readers open the file afresh for every piece of work; renaming a finished
// file over the old one means they never see it half written.
std::string replace_file(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  return ec ? ec.message() : "";
}


// Changes a copy of the database with `change` and moves the copy over it, as
// the WB application's writes appear to a reader that opens afresh.
template <class Change>
std::string change_wb_copy(const std::string& path, Change change) {
  // The copy lies beside the target because a rename cannot cross file systems.
  std::string tmp = path + ".fixture-tmp";
  std::error_code ec;
  std::filesystem::copy_file(path, tmp, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return ec.message();
  {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(tmp.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // Takes the handle before rc is checked, since a failed open can still return one that has to
    // be closed.
    Db db(raw);
    if (rc != SQLITE_OK) return raw ? sqlite3_errmsg(raw) : "cannot open " + tmp;
    // Leaving here skips the rename, so the database at `path` stays unchanged.
    if (std::string e = change(raw); !e.empty()) return e;
  }
  return replace_file(tmp, path);
}

}  // namespace

// Writes the fixture to `path`, replacing what is there in one rename.
// Returns the error text, empty on success.
std::string write_wb_fixture(const std::string& path, const WbFixture& f) {
  std::string tmp = path + ".fixture-tmp";
  std::error_code ec;
  // Leftovers of an interrupted run must go first: in an old database "create table" would fail,
  // and SQLite could roll an old journal back into the new file.
  std::filesystem::remove(tmp, ec);
  std::filesystem::remove(tmp + "-journal", ec);
  if (f.variant == WbVariant::not_sqlite) {
    if (auto e = write_bytes(tmp, "This is not a database, just some text.\n"); !e.empty()) return e;
  } else {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(tmp.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) return raw ? sqlite3_errmsg(raw) : "cannot open " + tmp;
    if (auto e = write_tables(raw, f); !e.empty()) return e;
  }
  if (auto e = replace_file(tmp, path); !e.empty()) return e;
  // SQLite finds nothing to roll back in an empty journal, so the database reads the same with the
  // file beside it. Without the flag, a journal left from an earlier fixture is removed.
  if (f.journal) return write_bytes(path + "-journal", "");
  std::filesystem::remove(path + "-journal", ec);
  return "";
}

// Runs `sql` on a copy of the database moved over it.
std::string update_wb_fixture(const std::string& path, const std::string& sql) {
  return change_wb_copy(path, [&](sqlite3* raw) { return exec(raw, sql); });
}

// Replaces the goods rows with the item's scanned code by the item (WB
// accepting or moving it), on a copy moved over the database.
std::string put_wb_goods(const std::string& path, const WbGoods& item) {
  return change_wb_copy(path, [&](sqlite3* raw) {
    // insert_all runs any statement that returns no rows, here a delete with one row of one value.
    // A NULL scanned code equals nothing in SQL, so such an item is added and no row is deleted.
    std::vector<std::vector<WbValue>> key{{item.scanned_code}};
    std::string e = insert_all(raw, "delete from goods_in_pick_point where scanned_code = ?", key,
                                  [](const auto& r) { return r; });
    // The default variant decides which columns are written. The database must have them, or the
    // insert fails and the original stays, deleted rows included.
    WbFixture one;
    one.goods = {item};
    if (e.empty()) e = insert_goods(raw, one);
    return e;
  });
}

// Pads the number to ten digits, so codes for numbers from 0 up have 13 characters: 42 gives
// "2040000000042".
std::string filler_code(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "204%010d", i);
  return buf;
}

// Derives a row from its number and the given time alone, so the same arguments give the same row.
// Number 35 gets cell 36, an acceptance 35 seconds before now_ms, the status ISSUED and the buyer
// "buyer-35"; number 36 is GOODS_READY with an empty buyer text.
WbGoods filler_goods(int i, std::int64_t now_ms) {
  WbGoods g;
  g.item_uid = "uid-" + std::to_string(i);
  // Cells run from 1 to 999 and start over: number 998 gets cell 999 and number 999 cell 1.
  g.cell = std::int64_t{1 + i % 999};
  g.acceptance = now_ms - std::int64_t{i} * 1000;
  g.status = std::string(i % 7 == 0 ? "ISSUED" : "GOODS_READY");
  g.buyer_sid = std::string(i % 5 == 0 ? "buyer-" + std::to_string(i % 300) : "");
  g.scanned_code = filler_code(i);
  g.barcode = "bar" + std::to_string(i);
  // These codes lie above the 32-bit range, so whatever reads them needs 64-bit integers.
  g.shk_code = std::int64_t{9'000'000'000LL + i};
  g.sticker_code = std::int64_t{i};
  return g;
}

}  // namespace morvane::testing
