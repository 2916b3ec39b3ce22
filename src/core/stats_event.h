// One outcome as a row of the statistics table `events`, and the writer of
// that row. Opening the statistics database and reading it back belong to the
// statistics store; every writer of an outcome comes through here.
#pragma once

#include <string>
#include <string_view>

namespace morvane {

struct Core;

// One row of `events` as its writer gives it: record_event adds the local
// time and keeps the code only as its SHA-256. Fields in the table's insert
// order, so a writer names each one (`.cell = …, .full_address = …`); the
// empty braces let it leave the rest out without a missing-field warning.
struct StatsEvent {
  std::string code{};  // scanned WB code, Ozon article or the job's code; "" for a typed cell
  std::string cell{};
  std::string full_address{};
  std::string result{};  // "printed", "error", "skipped", "repeat", "not_found", "test"
  std::string error{};
  bool repeat = false;
  std::string printer{};      // the printer that printed (print worker rows only)
  std::string marketplace{};  // "wb" or "ozon"

  bool operator==(const StatsEvent&) const = default;
};

// Adds one row under the Core.stats lock; a failure is dropped.
void record_event(Core& core, const StatsEvent& event);

// Sends "stats-changed" (payload null) once Core.app is set.
void emit_stats_changed(Core& core);

// Lower-case hexadecimal SHA-256 of the bytes; "" for an empty text.
std::string code_hash(std::string_view code);

}  // namespace morvane
