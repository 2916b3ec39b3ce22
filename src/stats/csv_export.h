// The statistics rows of one period and marketplace as a CSV file in the
// user's Downloads folder (UTF-8 with BOM, ";" between fields, CR LF after
// every line, no quoting), then that folder opened for the user.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "stats/stats_query.h"

namespace morvane {

inline constexpr const char* kCsvHeader = "Дата;Ячейка;Полный адрес;Результат;Ошибка;Повтор;Принтер;Маркетплейс";

// A field taken from outside text: csv_clean, and a leading "'" when it would
// begin with "=", "+", "-" or "@", so a spreadsheet never reads it as a formula.
std::string csv_outside_field(std::string_view text);

// One data line with its CR LF.
void append_csv_line(std::string& out, const StatsReadRow& row);
// The BOM and the header line.
std::string csv_start();

// "Морвейн — Ozon — 2026-03-01 09-05.csv" ("WB" for every marketplace but "ozon").
std::string csv_file_name(std::string_view marketplace, platform::WallTime now);

// USERPROFILE\Downloads when USERPROFILE is set and valid, else the data folder.
std::string csv_export_folder();

// Writes the file in one operation and opens its folder; answers the file's
// path, or the read failure's or the operating-system error text (and nothing
// is written or opened).
std::expected<std::string, std::string> export_csv(Core& core, const StatsQuery& query);

}  // namespace morvane
