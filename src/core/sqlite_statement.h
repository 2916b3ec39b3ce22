// A prepared statement that is finalized on every path, and the one way text
// is bound to a statement.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

namespace morvane {

struct SqliteStatementFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteStatementFinalizer>;

// Prepares `sql`; none (with the connection's error text in `error`) on failure.
inline SqliteStatement prepare_statement(sqlite3* db, const std::string& sql, std::string* error = nullptr) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()) + 1, &raw, nullptr);
  SqliteStatement stmt(raw);
  if (rc != SQLITE_OK || !stmt) {
    if (error) *error = sqlite3_errmsg(db);
    return nullptr;
  }
  return stmt;
}

// Binds a copy of `text`. A view without a data pointer would be stored as
// NULL; an empty value is the empty text.
inline bool bind_text(sqlite3_stmt* stmt, int index, std::string_view text) {
  const char* data = text.data() ? text.data() : "";
  return sqlite3_bind_text(stmt, index, data, static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

}  // namespace morvane
