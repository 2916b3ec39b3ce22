/*
 * Exports the stored reads of one period and marketplace as a semicolon-separated file and opens
 * the folder that holds it. The text grows in memory row by row and is written only after the
 * whole read has succeeded.
 */
#include "stats/csv_export.h"

#include "core/data_dir.h"
#include "core/product.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/fs.h"

namespace morvane {

namespace {

// With this mark in front, spreadsheet programs take the file for UTF-8.
constexpr const char* kBom = "\xEF\xBB\xBF";
constexpr const char* kCrLf = "\r\n";

}  // namespace

// The order of the fields must match kCsvHeader. `at`, `result` and `marketplace` go in unchanged,
// so they must hold no ';' or line break.
void append_csv_line(std::string& out, const StatsReadRow& r) {
  out += r.at;
  out += ';';
  out += csv_outside_field(r.cell);
  out += ';';
  out += csv_outside_field(r.full_address);
  out += ';';
  out += r.result;
  out += ';';
  out += csv_outside_field(r.error);
  out += ';';
  out += r.repeat ? '1' : '0';
  out += ';';
  out += csv_outside_field(r.printer);
  out += ';';
  out += r.marketplace;
  out += kCrLf;
}

std::string csv_outside_field(std::string_view text) {
  std::string cleaned = csv_clean(text);
  // Spreadsheets take a cell that starts with one of these for a formula; the apostrophe makes it
  // text, so "=1+1" becomes "'=1+1". The test looks at the cleaned text, which is what gets
  // written.
  if (!cleaned.empty() && (cleaned[0] == '=' || cleaned[0] == '+' || cleaned[0] == '-' || cleaned[0] == '@'))
    cleaned.insert(0, 1, '\'');
  return cleaned;
}

std::string csv_start() { return std::string(kBom) + kCsvHeader + kCrLf; }

std::string csv_file_name(std::string_view marketplace, platform::WallTime now) {
  // Any marketplace other than "ozon" is named WB.
  const char* word = marketplace == "ozon" ? "Ozon" : "WB";
  return std::string(product::kTitle) + " — " + word + " — " + platform::local_time_text("%Y-%m-%d %H-%M", now) +
         ".csv";
}

std::string csv_export_folder() {
  const platform::EnvValue profile = platform::env_lookup("USERPROFILE");
  // Without a usable profile the file goes to the program's data folder. A profile that is set but
  // empty gives the relative "Downloads", which export_csv() makes absolute before opening it.
  if (profile.state != platform::EnvState::value) return app_data_dir();
  return profile.value.empty() ? std::string("Downloads") : platform::path_join(profile.value, "Downloads");
}

std::expected<std::string, std::string> export_csv(Core& core, const StatsQuery& query) {
  const std::string folder = csv_export_folder();
  (void)platform::create_dirs(folder);  // a missing folder makes the write fail
  const std::string path = platform::path_join(folder, csv_file_name(query.marketplace, platform::wall_now()));
  // Built in memory while the rows are read, then written in one operation.
  std::string content = csv_start();
  auto read = visit_events(core, query.period, query.marketplace,
                           [&content](StatsReadRow&& r) { append_csv_line(content, r); });
  if (!read) return std::unexpected(read.error());  // no file that looks whole
  if (auto r = platform::write_file(path, content); !r) return std::unexpected(r.error().text());
  platform::open_folder(platform::absolute_path(folder));
  return path;
}

}  // namespace morvane
