// The statistics store: stats.sqlite in the data folder with its one table
// `events`, one row per outcome (written by record_event, core/stats_event.h).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/core.h"

namespace morvane {

// Opens (creating when missing) stats.sqlite in the data folder and brings
// the table up to date. Errors: the file system's or SQLite's text.
std::expected<SqliteHandle, std::string> open_stats_db();
// The same for a file at `path` (start-up's recovery and tests).
std::expected<SqliteHandle, std::string> open_stats_db_at(std::string_view path);
// A fresh in-memory database with the same schema.
std::expected<SqliteHandle, std::string> open_memory_stats_db();

// The path of stats.sqlite in the data folder.
std::string stats_db_path();

}  // namespace morvane
