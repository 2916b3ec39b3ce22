#include "stats/stats_store.h"

#include <sqlite3.h>

#include "core/data_dir.h"
#include "platform/fs.h"

namespace morvane {

namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

constexpr const char* kSchema =
    "create table if not exists events(id integer primary key,at text not null,code_hash text,cell text,\n"
    "             result text not null,error text default '',repeat integer default 0,printer text default '')";

std::string db_error(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

std::expected<std::vector<std::string>, std::string> table_columns(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "pragma table_info(events)", -1, &stmt, nullptr) != SQLITE_OK)
    return std::unexpected(db_error(db));
  std::vector<std::string> names;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const unsigned char* name = sqlite3_column_text(stmt, 1);
    names.emplace_back(name ? reinterpret_cast<const char*>(name) : "");
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) return std::unexpected(db_error(db));
  return names;
}

bool has(const std::vector<std::string>& names, std::string_view n) {
  for (const auto& x : names)
    if (x == n) return true;
  return false;
}

std::expected<SqliteHandle, std::string> init_stats_schema(SqliteHandle db) {
  if (sqlite3_exec(db.get(), kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
    return std::unexpected(db_error(db.get()));
  auto names = table_columns(db.get());
  if (!names) return std::unexpected(names.error());
  // A failing migration (a read-only file, say) does not fail the open.
  if (!has(*names, "marketplace"))
    sqlite3_exec(db.get(), "alter table events add column marketplace text not null default 'wb'", nullptr,
                 nullptr, nullptr);
  if (!has(*names, "full_address"))
    sqlite3_exec(db.get(), "alter table events add column full_address text not null default ''", nullptr,
                 nullptr, nullptr);
  return db;
}

std::expected<SqliteHandle, std::string> open_with_schema(const std::string& name) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &raw, kOpenFlags, nullptr);
  SqliteHandle db(raw);
  if (rc != SQLITE_OK) return std::unexpected(db_error(raw));
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, 5000);
  return init_stats_schema(std::move(db));
}

}  // namespace

std::string stats_db_path() { return platform::path_join(app_data_dir(), "stats.sqlite"); }

std::expected<SqliteHandle, std::string> open_stats_db_at(std::string_view path) {
  std::string parent = platform::path_parent(path);
  if (!parent.empty())
    if (auto r = platform::create_dirs(parent); !r) return std::unexpected(r.error().text());
  // A plain path, never a URI: "file:" names are not ours to interpret here.
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = platform::kPathSeparator;
  if (p.rfind("file:", 0) == 0) p = "./" + p;
  return open_with_schema(p);
}

std::expected<SqliteHandle, std::string> open_stats_db() { return open_stats_db_at(stats_db_path()); }

std::expected<SqliteHandle, std::string> open_memory_stats_db() { return open_with_schema(":memory:"); }

}  // namespace morvane
