// A prepared statement that is finalized on every path.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

namespace morvane {

struct WbStatementFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using WbStatement = std::unique_ptr<sqlite3_stmt, WbStatementFinalizer>;

// Prepares `sql`; none (with the connection's error text in `error`) on failure.
inline WbStatement prepare_wb(sqlite3* db, const std::string& sql, std::string* error = nullptr) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()) + 1, &raw, nullptr);
  WbStatement stmt(raw);
  if (rc != SQLITE_OK || !stmt) {
    if (error) *error = sqlite3_errmsg(db);
    return nullptr;
  }
  return stmt;
}

}  // namespace morvane
