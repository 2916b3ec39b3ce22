#include "stats/stats_store.h"

#include <sqlite3.h>

#include "core/data_dir.h"
#include "core/events_table.h"
#include "core/sqlite_statement.h"
#include "platform/fs.h"

namespace morvane {

namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

std::string db_error(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// What SQLite itself calls damage; busy, locked, read-only or an I/O error
// say nothing about the file's contents.
bool is_damage_code(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Another connection holds the file's lock past the busy time-out.
bool is_busy_code(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

StatsOpenError failure(sqlite3* db, int rc) {
  return StatsOpenError{db_error(db), is_damage_code(rc), is_busy_code(rc)};
}

StatsOpenError damage(std::string text) { return StatsOpenError{std::move(text), true}; }

std::expected<std::vector<std::string>, StatsOpenError> table_columns(sqlite3* db) {
  const SqliteStatement stmt = prepare_statement(db, "pragma table_info(events)");
  if (!stmt) return std::unexpected(failure(db, sqlite3_extended_errcode(db)));
  std::vector<std::string> names;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    const unsigned char* name = sqlite3_column_text(stmt.get(), 1);
    names.emplace_back(name ? reinterpret_cast<const char*>(name) : "");
  }
  if (rc != SQLITE_DONE) return std::unexpected(failure(db, rc));
  return names;
}

bool has(const std::vector<std::string>& names, std::string_view n) {
  for (const auto& x : names)
    if (x == n) return true;
  return false;
}

bool is_read_only_code(int rc) { return (rc & 0xff) == SQLITE_READONLY; }

// SQLite's quick integrity check: "ok", or the first problem it lists.
std::expected<void, StatsOpenError> quick_check(sqlite3* db) {
  const SqliteStatement stmt = prepare_statement(db, "pragma quick_check(1)");
  if (!stmt) return std::unexpected(failure(db, sqlite3_extended_errcode(db)));
  int rc = sqlite3_step(stmt.get());
  const unsigned char* first = rc == SQLITE_ROW ? sqlite3_column_text(stmt.get(), 0) : nullptr;
  std::string verdict = first ? reinterpret_cast<const char*>(first) : "";
  if (rc != SQLITE_ROW) return std::unexpected(failure(db, rc));
  if (verdict != "ok") return std::unexpected(damage(verdict));
  return {};
}

// A file that opens but cannot take rows (another layout, a view, a damaged
// page) counts as damaged: every row is written with every column. Only a
// migration the file refuses as read-only is excused, as such a file takes no
// rows anyway.
std::expected<void, StatsOpenError> check_can_take_rows(sqlite3* db, const std::vector<std::string>& excused) {
  auto names = table_columns(db);
  if (!names) return std::unexpected(names.error());
  for (const EventsColumn& c : kEventsColumns)
    if (!has(*names, c.name) && !(c.added && has(excused, c.name)))
      return std::unexpected(damage("в таблице events нет столбца " + std::string(c.name)));
  return quick_check(db);
}

std::expected<SqliteHandle, StatsOpenError> init_stats_schema(SqliteHandle db) {
  if (int rc = sqlite3_exec(db.get(), events_schema_statement().c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
    return std::unexpected(failure(db.get(), rc));
  auto names = table_columns(db.get());
  if (!names) return std::unexpected(names.error());
  // A failing migration (a read-only file, say) does not fail the open.
  std::vector<std::string> excused;
  for (const EventsColumn& c : kEventsColumns) {
    if (!c.added || has(*names, c.name)) continue;
    const std::string add = events_add_column_statement(c);
    if (int rc = sqlite3_exec(db.get(), add.c_str(), nullptr, nullptr, nullptr); is_read_only_code(rc))
      excused.emplace_back(c.name);
  }
  if (auto ok = check_can_take_rows(db.get(), excused); !ok) return std::unexpected(ok.error());
  return db;
}

// A connection as SQLite opened it, before the schema; `rc` SQLite's code.
struct Connection {
  SqliteHandle db;
  int rc = SQLITE_OK;
  StatsOpenError error;
};

Connection open_connection(const std::string& name) {
  sqlite3* raw = nullptr;
  Connection c;
  c.rc = sqlite3_open_v2(name.c_str(), &raw, kOpenFlags, nullptr);
  c.db.reset(raw);
  if (c.rc != SQLITE_OK) {
    c.error = failure(raw, c.rc);
    c.db.reset();
    return c;
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, 5000);
  return c;
}

std::expected<SqliteHandle, StatsOpenError> open_with_schema(const std::string& name) {
  Connection c = open_connection(name);
  if (!c.db) return std::unexpected(c.error);
  return init_stats_schema(std::move(c.db));
}

// SQLite could not open the file, or opened it for reading only although we
// asked to write: on Windows both are what it does when another program
// holds the file (after its own short tries). SQLite's text says neither.
bool maybe_held(const Connection& c) {
  if (!c.db) return (c.rc & 0xff) == SQLITE_CANTOPEN;
  return sqlite3_db_readonly(c.db.get(), "main") == 1;
}

std::string held_text(const platform::OsError& e) { return "файл занят другой программой: " + e.text(); }

}  // namespace

std::string stats_db_path() { return platform::path_join(app_data_dir(), "stats.sqlite"); }

std::expected<SqliteHandle, StatsOpenError> open_stats_db_at(std::string_view path) {
  std::string parent = platform::path_parent(path);
  if (!parent.empty())
    if (auto r = platform::create_dirs(parent); !r) return std::unexpected(StatsOpenError{r.error().text(), false});
  if (auto a = platform::file_attributes(path); a && a->is_directory)
    return std::unexpected(StatsOpenError{"на месте файла " + std::string(path) + " находится папка", false});
  // A plain path, never a URI: "file:" names are not ours to interpret here.
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = platform::kPathSeparator;
  if (p.rfind("file:", 0) == 0) p = "./" + p;
  Connection c = open_connection(p);
  if (maybe_held(c)) {
    // The file layer waits for a held file a few seconds more; once it may be
    // written, SQLite opens it again. A file that is read-only itself is used
    // as SQLite opened it.
    auto writable = platform::check_writable(path);
    if (!writable && writable.error().busy)
      return std::unexpected(StatsOpenError{held_text(writable.error()), false, true});
    if (writable) {
      c.db.reset();
      c = open_connection(p);
    }
  }
  if (!c.db) return std::unexpected(c.error);
  return init_stats_schema(std::move(c.db));
}

std::expected<SqliteHandle, StatsOpenError> open_stats_db() { return open_stats_db_at(stats_db_path()); }

namespace {

// The columns the insert binds, in its parameter order.
std::string inserted_columns() {
  std::vector<std::string_view> names(kEventsColumns.size());
  for (const EventsColumn& c : kEventsColumns)
    if (c.parameter > 0) names[static_cast<std::size_t>(c.parameter)] = c.name;
  std::string list;
  for (std::size_t i = 1; i < names.size(); ++i) list += (i > 1 ? "," : "") + std::string(names[i]);
  return list;
}

std::expected<void, std::string> copy_rows_in(sqlite3* from, sqlite3* to) {
  const SqliteStatement read = prepare_statement(from, "select " + inserted_columns() + " from events order by id");
  if (!read) return std::unexpected(db_error(from));
  const SqliteStatement write = prepare_statement(to, events_insert_statement());
  if (!write) return std::unexpected(db_error(to));
  const int columns = sqlite3_column_count(read.get());
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
    for (int i = 0; i < columns; ++i) sqlite3_bind_value(write.get(), i + 1, sqlite3_column_value(read.get(), i));
    if (sqlite3_step(write.get()) != SQLITE_DONE) return std::unexpected(db_error(to));
    sqlite3_reset(write.get());
  }
  if (rc != SQLITE_DONE) return std::unexpected(db_error(from));
  return {};
}

}  // namespace

std::expected<void, std::string> copy_event_rows(sqlite3* from, sqlite3* to) {
  if (sqlite3_exec(to, "begin immediate", nullptr, nullptr, nullptr) != SQLITE_OK) return std::unexpected(db_error(to));
  auto copied = copy_rows_in(from, to);
  if (copied && sqlite3_exec(to, "commit", nullptr, nullptr, nullptr) == SQLITE_OK) return {};
  std::string why = copied ? db_error(to) : copied.error();
  (void)sqlite3_exec(to, "rollback", nullptr, nullptr, nullptr);
  return std::unexpected(why);
}

std::expected<SqliteHandle, std::string> open_memory_stats_db() {
  auto db = open_with_schema(":memory:");
  if (!db) return std::unexpected(db.error().text);
  return std::move(*db);
}

}  // namespace morvane
