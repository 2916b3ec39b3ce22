/*
 * Checks that the WB file can be read and finds out which optional columns its goods table has.
 * probe_wb_db stops at the first problem and returns its text, or an empty string when there is
 * none. The column flags it stores in the database state shape the SQL of later reads.
 */
#include <sqlite3.h>

#include "core/sqlite_statement.h"
#include "wbdb/wb_database.h"

namespace morvane {

namespace {

std::string unreadable(const std::string& error) { return "База WB не читается: " + error; }

// The table must be readable; an empty result is fine.
std::optional<std::string> read_one_cell(sqlite3* db) {
  std::string error;
  SqliteStatement stmt = prepare_statement(db, "select cell from goods_in_pick_point limit 1", &error);
  if (!stmt) return error;
  int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return std::string(sqlite3_errmsg(db));
  return std::nullopt;
}

// Preparing is enough to test for a column, because SQLite resolves names at that point and no row
// has to be read.
bool can_prepare(sqlite3* db, const char* sql) { return prepare_statement(db, sql) != nullptr; }

}  // namespace

bool lacks_acceptance_mark(std::string_view problem) {
  return problem.find("нет отметки о приёмке") != std::string_view::npos;
}

std::string probe_wb_db(WbDatabase& wb) {
  auto path = wb_db_path(wb);
  if (!path || !is_wb_db_file(*path)) return kWbDbNotFound;
  auto db = open_wb_db(*path);
  if (!db) return unreadable(db.error());
  if (auto error = read_one_cell(db->get())) return unreadable(*error);

  bool has_mark = can_prepare(db->get(), "select acceptance_unix_timestamp from goods_in_pick_point limit 1");
  wb.has_acceptance_column = has_mark;
  // One flag covers both columns: if either is missing, neither is read.
  wb.has_status_columns = can_prepare(db->get(), "select status, buyer_sid from goods_in_pick_point limit 1");
  if (wb.acceptance_only && !has_mark) return kWbDbNoMark;
  return "";
}

}  // namespace morvane
