// The statistics store: stats.sqlite in the data folder with its one table
// `events`, one row per outcome (written by record_event, core/stats_event.h).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/core.h"

namespace morvane {

// Why a statistics file could not be used: the file system's or SQLite's text
// (or ours, for a table that cannot take rows), and whether the file itself is
// damaged. Only a damaged file may be moved aside; a busy or locked one is
// another program's, for the moment.
struct StatsOpenError {
  std::string text;
  bool damaged = false;
  // Another program held the file through every try (the file layer's, or
  // SQLite's busy time-out on its lock): it may open a moment later.
  bool busy = false;
};

// Opens (creating when missing) stats.sqlite in the data folder and brings
// the table up to date. A file whose `events` table lacks a column rows are
// written with, or that fails SQLite's quick integrity check, is damaged.
std::expected<SqliteHandle, StatsOpenError> open_stats_db();
// The same for a file at `path` (start-up's recovery and tests).
std::expected<SqliteHandle, StatsOpenError> open_stats_db_at(std::string_view path);
// A fresh in-memory database with the same schema.
std::expected<SqliteHandle, std::string> open_memory_stats_db();

// Appends every row of `from`'s table to `to`'s in one transaction, in
// their order, each with its own time (a row number of `to`'s own): all of
// them or, on a failure (SQLite's text), none.
std::expected<void, std::string> copy_event_rows(sqlite3* from, sqlite3* to);

// The path of stats.sqlite in the data folder.
std::string stats_db_path();

}  // namespace morvane
