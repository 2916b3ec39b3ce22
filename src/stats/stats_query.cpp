/*
 * Answers the statistics page: a request becomes a time range, the range a select, and the rows
 * counters plus a short list. get_stats passes the parsed query to visit_events, which computes
 * the bounds, runs the select and hands over each readable row. Counting and collecting happen in
 * that callback under the statistics lock, and a read failure discards whatever was gathered.
 */
#include "stats/stats_query.h"

#include <sqlite3.h>

#include <cstdio>

#include "core/sqlite_statement.h"

namespace morvane {

namespace {

// Zero-padded fields of fixed width make text order equal time order, which the select needs when
// it compares `at` with the bounds as strings.
std::string day_start(const platform::LocalDate& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT00:00:00", d.year, d.month, d.day);
  return buf;
}

// A text column, or none when the stored value is not text.
std::optional<std::string> text_column(sqlite3_stmt* s, int i) {
  // The type is asked first because sqlite3_column_text converts numbers to text, after which the
  // reported type is undefined.
  if (sqlite3_column_type(s, i) != SQLITE_TEXT) return std::nullopt;
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
}

std::optional<StatsReadRow> read_row(sqlite3_stmt* s) {
  StatsReadRow row;
  std::string* texts[] = {&row.at, &row.cell, &row.full_address, &row.result, &row.error};
  for (int i = 0; i < 5; ++i) {
    auto t = text_column(s, i);
    // One value of the wrong type drops the whole row, from the counters as well as the list. A
    // null gets this far only where the select has no coalesce, as with `result`.
    if (!t) return std::nullopt;
    *texts[i] = std::move(*t);
  }
  if (sqlite3_column_type(s, 5) != SQLITE_INTEGER) return std::nullopt;
  row.repeat = sqlite3_column_int64(s, 5) != 0;
  auto printer = text_column(s, 6);
  auto marketplace = text_column(s, 7);
  if (!printer || !marketplace) return std::nullopt;
  row.printer = std::move(*printer);
  row.marketplace = std::move(*marketplace);
  return row;
}

nlohmann::json row_json(const StatsReadRow& r) {
  return {{"at", r.at},         {"cell", r.cell},   {"fullAddress", r.full_address},
          {"result", r.result}, {"error", r.error}, {"repeat", r.repeat},
          {"printer", r.printer}, {"marketplace", r.marketplace}};
}

}  // namespace

// Checks the form alone: ["abc","ozon"] is accepted, and period_bounds later takes the unknown
// period as today.
std::optional<StatsQuery> deserialize_stats_query(const nlohmann::json& value) {
  if (value.is_array()) {
    if (value.size() != 2 || !value[0].is_string() || !value[1].is_string()) return std::nullopt;
    return StatsQuery{value[0].get<std::string>(), value[1].get<std::string>()};
  }
  if (!value.is_object()) return std::nullopt;
  const auto period = value.find("period");
  const auto marketplace = value.find("marketplace");
  if (period == value.end() || marketplace == value.end() || !period->is_string() || !marketplace->is_string())
    return std::nullopt;
  return StatsQuery{period->get<std::string>(), marketplace->get<std::string>()};
}

PeriodBounds period_bounds(std::string_view period, platform::WallTime now) {
  // Day offsets from today, `to` exclusive: on 2026-03-10 "7" runs from 2026-03-04T00:00:00 to
  // 2026-03-11T00:00:00, seven days including today.
  int from = 0, to = 1;
  if (period == "7") {
    from = -6;
  } else if (period == "30") {
    from = -29;
  } else if (period == "yesterday") {
    from = -1;
    to = 0;
  }
  return {day_start(platform::local_date(now, from)), day_start(platform::local_date(now, to))};
}

std::expected<void, std::string> visit_events(Core& core, std::string_view period, std::string_view marketplace,
                                              const std::function<void(StatsReadRow&&)>& visit) {
  const PeriodBounds bounds = period_bounds(period, platform::wall_now());  // before the lock
  std::expected<void, std::string> result;
  core.stats.update([&](const SqliteHandle& handle) {
    sqlite3* db = handle.get();
    if (!db) {
      result = std::unexpected(std::string(kStatsReadFailed) + "база статистики не открыта");
      return;
    }
    // sqlite3_errmsg describes the connection's latest call, so this must run before anything else
    // is called on `db`.
    const auto failed = [&] { result = std::unexpected(std::string(kStatsReadFailed) + sqlite3_errmsg(db)); };
    const SqliteStatement stmt = prepare_statement(db, kStatsSelect);
    if (!stmt) return failed();
    sqlite3_stmt* raw = stmt.get();
    if (!bind_text(raw, 1, bounds.from) || !bind_text(raw, 2, bounds.to) || !bind_text(raw, 3, marketplace))
      return failed();
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
      if (auto row = read_row(raw)) visit(std::move(*row));
    // Rows visited before a failing step are not taken back, so a caller must check the result
    // before using what it gathered.
    if (rc != SQLITE_DONE) failed();
  });
  return result;
}

void count_stats_row(StatsSummary& s, const StatsReadRow& r) {
  ++s.all;
  if (r.result == "printed") ++s.printed;
  else if (r.result == "skipped") ++s.skipped;
  else if (r.result == "not_found") ++s.not_found;
  else if (r.result == "error") ++s.error;
  else if (r.result == "test") ++s.test;
  else if (r.result == "repeat") ++s.repeat;
  // A printed row with the flag set counts under both printed and repeat, so the counters can add
  // up to more than `all`; a "repeat" result counts there once.
  if (r.result != "repeat" && r.repeat) ++s.repeat;
}

std::expected<nlohmann::json, std::string> get_stats(Core& core, const StatsQuery& query) {
  StatsSummary s;
  std::vector<StatsReadRow> newest;
  auto read = visit_events(core, query.period, query.marketplace, [&](StatsReadRow&& r) {
    // Counted before the move, which may empty the strings. Rows come newest first, so the first
    // ones are those to keep.
    count_stats_row(s, r);
    if (newest.size() < kStatsReportRows) newest.push_back(std::move(r));
  });
  if (!read) return std::unexpected(read.error());
  // The JSON is built after the lock is released.
  nlohmann::json events = nlohmann::json::array();
  for (const auto& r : newest) events.push_back(row_json(r));
  return nlohmann::json{{"summary",
           {{"all", s.all}, {"printed", s.printed}, {"skipped", s.skipped}, {"notFound", s.not_found},
            {"error", s.error}, {"repeat", s.repeat}, {"test", s.test}}},
          {"events", std::move(events)}};
}

// Works byte by byte, so CR LF becomes two spaces; these ASCII bytes never occur inside a longer
// UTF-8 character.
std::string csv_clean(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c == ';' || c == '\r' || c == '\n') c = ' ';
  return out;
}

}  // namespace morvane
