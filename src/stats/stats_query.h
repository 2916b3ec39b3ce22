// Reading the statistics table back: one marketplace over one period, newest
// first, and the report of the statistics page (counters over every row, the
// newest 300 rows). The query scans the whole table; `events` has no index.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "platform/clock.h"

namespace morvane {

struct StatsQuery {
  std::string period;       // "today", "yesterday", "7", "30"; anything else is today
  std::string marketplace;  // compared exactly with the stored column
};

// The argument `query`: an object with both members as strings (others
// ignored) or an array of exactly two strings (period, marketplace). None for
// any other form.
std::optional<StatsQuery> deserialize_stats_query(const nlohmann::json& value);

// One row as read back; null columns read as "" (repeat as false).
struct StatsReadRow {
  std::string at, cell, full_address, result, error, printer, marketplace;
  bool repeat = false;
};

// [from, to) as local dates "YYYY-MM-DDT00:00:00" for a period at `now`.
struct PeriodBounds {
  std::string from, to;
};
PeriodBounds period_bounds(std::string_view period, platform::WallTime now);

// The select of one marketplace's rows in a period, bound with its from and to
// and the marketplace. `at` has whole seconds: rows of one second (a skip and its
// "print anyway") come newest written first, by the row id.
inline constexpr const char* kStatsSelect =
    "select at,coalesce(cell,''),coalesce(full_address,''),result,coalesce(error,''),coalesce(repeat,0),"
    "coalesce(printer,''),marketplace\n"
    "             from events where at>=? and at<? and marketplace=? order by at desc,id desc";

// The rows of the marketplace in the period, newest first, handed one by one
// to `visit` while the statistics lock is held, so a caller that keeps little
// of them needs no list of all rows. A database failure is an error, with
// SQLite's text: zero rows or a cut list would read as a quiet period, and an
// exported file as the whole of it.
std::expected<void, std::string> visit_events(Core& core, std::string_view period, std::string_view marketplace,
                                              const std::function<void(StatsReadRow&&)>& visit);

// The start of every statistics read failure the user reads.
inline constexpr const char* kStatsReadFailed = "Не удалось прочитать статистику: ";

struct StatsSummary {
  std::uint64_t all = 0, printed = 0, skipped = 0, not_found = 0, error = 0, repeat = 0, test = 0;
};
// Counts one row into the summary.
void count_stats_row(StatsSummary& s, const StatsReadRow& row);

inline constexpr std::size_t kStatsReportRows = 300;

// The get_stats answer {"events","summary"}, members sorted by key, or the
// read failure's text.
std::expected<nlohmann::json, std::string> get_stats(Core& core, const StatsQuery& query);

// Every ";", CR and LF becomes one space.
std::string csv_clean(std::string_view text);

}  // namespace morvane
