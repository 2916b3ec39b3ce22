// The statistics store: stats.sqlite in the data folder with its one table
// `events`, one row per outcome. Writers never see a failure.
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


// Adds one row under the Core.stats lock; a failure is dropped.
void record_event(Core& core, std::string_view code, std::string_view cell, std::string_view result,
                  std::string_view error, bool repeat, std::string_view printer,
                  std::string_view marketplace, std::string_view full_address);

// Sends "stats-changed" (payload null) once Core.app is set.
void emit_stats_changed(Core& core);

// Lower-case hexadecimal SHA-256 of the bytes; "" for an empty text.
std::string code_hash(std::string_view code);

}  // namespace morvane
