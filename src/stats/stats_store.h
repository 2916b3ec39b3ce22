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
};

// Opens (creating when missing) stats.sqlite in the data folder and brings
// the table up to date. A file whose `events` table lacks a column rows are
// written with, or that fails SQLite's quick integrity check, is damaged.
std::expected<SqliteHandle, StatsOpenError> open_stats_db();
// The same for a file at `path` (start-up's recovery and tests).
std::expected<SqliteHandle, StatsOpenError> open_stats_db_at(std::string_view path);
// A fresh in-memory database with the same schema.
std::expected<SqliteHandle, std::string> open_memory_stats_db();

// The path of stats.sqlite in the data folder.
std::string stats_db_path();

}  // namespace morvane
