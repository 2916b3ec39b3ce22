/*
 * Builds the surroundings of one end-to-end test, drives the started program from outside and puts
 * the user's registry entries back. SetUp changes the environment, the registry and the settings
 * file, which a program reads as it starts, so it has to come before start_program. That call
 * fills page_ and token_, on which every command sent through invoke depends. Results are then
 * polled from what the program leaves behind: its state, stats.sqlite, recorder files and printer
 * output. TearDown ends the program first and only then checks the error boxes and restores the
 * registry.
 */
#include "program_fixture.h"

#include <sqlite3.h>

#include <filesystem>
#include <ostream>

#include "core/stats_event.h"
#include "label/render_label.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "platform/registry_text.h"
#include "platform/win32/harness/desktop_probe.h"
#include "platform/win32/harness/url_scheme.h"
#include "platform/win32/harness/wine.h"
#include "support/eventually.h"
#include "support/printed_page.h"
#include "support/program.h"
#include "support/scanner_keys.h"
#include "support/wait_limits.h"

namespace morvane::testing {

using namespace std::chrono_literals;

// GoogleTest finds this overload by argument-dependent lookup and uses it when an EXPECT_EQ on
// rows fails, so it has to stay in the namespace of StatsRow.
void PrintTo(const StatsRow& r, std::ostream* os) {
  *os << "{hash " << r.code_hash << ", cell \"" << r.cell << "\", " << r.result << ", error \"" << r.error
      << "\", repeat " << r.repeat << ", printer \"" << r.printer << "\", " << r.marketplace << ", address \""
      << r.full_address << "\"}";
}

namespace {

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The shell's Desktop folder (the value "Desktop" of Shell Folders).
std::optional<std::string> shell_desktop() {
  // A missing key and a missing value both give none, which set_shell_desktop later takes as
  // "delete the value".
  auto key = platform::registry_open_key(kShellFolders, platform::kKeyRead);
  if (key.error != platform::kErrorSuccess) return std::nullopt;
  auto value = platform::read_registry_string(*key.key, "Desktop");
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

// None deletes the value instead of writing an empty one, so a Desktop entry that was absent
// before the test is absent again afterwards.
bool set_shell_desktop(const std::optional<std::string>& folder) {
  auto key = platform::registry_create_key(kShellFolders, platform::kKeyAllAccess);
  if (key.error != platform::kErrorSuccess) return false;
  if (!folder) return platform::delete_registry_value(*key.key, "Desktop") == platform::kErrorSuccess;
  return platform::set_registry_string(*key.key, "Desktop", *folder).has_value();
}

}  // namespace

// GoogleTest runs TearDown even after a skip or a failed ASSERT here. Each replaced registry entry
// therefore has its own flag, set only once the replacement has succeeded, and TearDown restores
// just what was really changed.
void WindowsProgram::SetUp() {
  if (!platform::win32::running_under_wine()) GTEST_SKIP() << "the program's outside is driven as wine shows it";
  if (!display_) GTEST_SKIP() << "no display: wine makes no tray, and SendInput reaches no hook, without one";
  platform::env_set("DISPLAY", *display_);  // the program gets its tray
  // The 58 by 40 here has to agree with start_settings, from which expect_one_label_page draws the
  // label it compares with the printed page.
  printer_ = printers_.install(printer_spec("Morvane label", 58, 40));
  ASSERT_TRUE(platform::file_attributes(beside_this_program("morvane.exe")));
  ASSERT_TRUE(platform::file_attributes(beside_this_program("platform_helper.exe")));
  platform::env_unset("MORVANE_EXTENSION_SOURCE");
  desktop_before_ = shell_desktop();
  ASSERT_TRUE(set_shell_desktop(desktop_dir()));
  desktop_taken_ = true;

  // start_settings copies printer_, so the printer has to be installed before this.
  Settings s = start_settings();
  ASSERT_TRUE(save_settings_file(s)) << "settings.json";  // APPDATA is the world's

  error_box_file_ = world_.root() + "/error-boxes.jsonl";
  platform::env_set("MORVANE_ERROR_BOX_RECORD", error_box_file_);
  ASSERT_TRUE(pages_.take_over()) << "the http association";
  // The shell puts the opened folder in place of %1. The quotes keep a path with spaces one
  // argument.
  const std::string recorder = in_quotes(beside_this_program("platform_helper.exe")) + " record " +
                               in_quotes(folder_record_) + " 0 \"%1\"";
  // Read before it is overwritten; none means there was no association, and TearDown then removes
  // ours instead of writing one back.
  folder_before_ = platform::win32::url_scheme_command("Folder");
  ASSERT_EQ(platform::win32::set_open_command("Folder", recorder), 0u);
  folder_taken_ = true;
}

void WindowsProgram::TearDown() {
  if (program_) {
    ASSERT_TRUE(platform::win32::send_end_session_to(program_->id())) << "the program has no loop window";
    // A time-out gives none, which differs from 0, so a program that hangs fails here just as one
    // with another exit code does.
    EXPECT_EQ(wait_for_end(wait_limit(30s)), std::optional<int>(0)) << "the session's end did not end the program";
    program_.reset();
  }
  // Checked after the program's end, so that an error box raised while it shuts down counts too.
  EXPECT_EQ(take_error_boxes(), std::vector<nlohmann::json>{}) << "a program ended with a fatal error";
  if (desktop_taken_) {
    EXPECT_TRUE(set_shell_desktop(desktop_before_)) << "the shell's Desktop folder";
  }
  if (folder_taken_) {
    if (folder_before_) (void)platform::win32::set_open_command("Folder", *folder_before_);
    else platform::win32::remove_open_command("Folder");
  }
}

Settings WindowsProgram::start_settings() const {
  Settings s;
  s.mode = "windows";
  s.printer = printer_;
  s.width = 58;
  s.height = 40;
  s.background = true;
  s.autostart = false;  // no Run entry in the prefix that starts the program with wine
  s.extra["v2_defaults"] = true;
  return s;
}

std::string WindowsProgram::desktop_dir() const { return platform::absolute_path(world_.userprofile() + "\\Desktop"); }

std::string WindowsProgram::wb_database_path() const {
  return world_.appdata() + "/com.example/wb_point_desktop/wb_point_db.sqlite";
}

void WindowsProgram::write_wb_database(const WbFixture& fixture) {
  std::filesystem::create_directories(std::filesystem::path(wb_database_path()).parent_path());
  ASSERT_EQ(write_wb_fixture(wb_database_path(), fixture), "");
}

// The acceptance mark is the system clock in milliseconds since 1970, taken at this call, so the
// fixture should be made shortly before the code is scanned. The item's uid derives from the code:
// "123" gives "e2e-123".
WbFixture WindowsProgram::accepted_just_now(const std::string& code, std::int64_t cell) {
  WbGoods item;
  item.item_uid = "e2e-" + code;
  item.cell = cell;
  item.status = std::string("GOODS_READY");
  item.scanned_code = code;
  item.acceptance = std::int64_t{std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count()};
  WbFixture wb;
  wb.goods.push_back(item);
  return wb;
}

// The ASSERTs leave only this function; a test that must not go on after a failed start has to
// check for that itself. program_ is set before the wait for the page, because the wait watches it
// for an early end and TearDown needs it to stop a program that never showed a page.
void WindowsProgram::start_program() {
  auto started = platform::start_process(beside_this_program("morvane.exe"), {});
  ASSERT_TRUE(started) << started.error().text();
  program_ = std::move(*started);
  auto page = next_opened_page();
  ASSERT_TRUE(page) << "the program opened no page in the browser";
  page_ = *page;
  auto token = trade_code(page_);
  ASSERT_TRUE(token) << token.error();
  token_ = *token;
}

// wait_for(0ms) only polls: it has a value once the program has ended, so a crash at start cuts
// the wait short. Without a started program the whole limit is waited.
std::optional<OpenedPage> WindowsProgram::next_opened_page(std::chrono::milliseconds limit) {
  return pages_.next(limit, [&] { return program_ && program_->wait_for(0ms).has_value(); });
}

std::optional<std::string> WindowsProgram::next_opened_folder(std::chrono::milliseconds limit) {
  return next_recorded_line(folder_record_, limit, [&] { return program_ && program_->wait_for(0ms).has_value(); });
}

nlohmann::json WindowsProgram::invoke(const std::string& cmd, const nlohmann::json& args) const {
  return invoke_command(page_, token_, cmd, args);
}

// Every try asks for a fresh state, and an "err" answer counts as not ready yet. `ready` gets a
// const object, on which nlohmann's operator[] must not be given a missing key, so it may index
// only keys the state surely has.
bool WindowsProgram::state_becomes(const std::function<bool(const nlohmann::json&)>& ready) const {
  return eventually(
      [&] {
        auto state = invoke("get_state");
        return state.contains("ok") && ready(state["ok"]);
      },
      wait_limit(60s), 100ms);
}

// Empty also stands for "not there yet": a read-only open does not create a missing database, and
// the prepare fails while the events table is absent. Callers therefore poll this instead of
// treating an empty result as an error.
std::vector<StatsRow> WindowsProgram::stats_rows() const {
  std::vector<StatsRow> rows;
  sqlite3* db = nullptr;
  const std::string path = world_.data_dir() + "/stats.sqlite";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when the open fails, and it has to be closed as well.
    sqlite3_close(db);
    return rows;
  }
  // The running program may be writing at the same moment; a locked database is retried for up to
  // 5 seconds.
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* st = nullptr;
  const char* sql =
      "select code_hash, cell, result, error, repeat, printer, marketplace, full_address from events order by id";
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
    // SQLite gives a null pointer for a NULL column, and std::string must not be built from one,
    // so NULL reads as empty text.
    auto text = [&](int i) {
      const unsigned char* t = sqlite3_column_text(st, i);
      return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    while (sqlite3_step(st) == SQLITE_ROW)
      rows.push_back({text(0), text(1), text(2), text(3), sqlite3_column_int(st, 4), text(5), text(6), text(7)});
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// `count` is the total in the table, not the number of new rows. On time-out the last reading
// comes back, possibly shorter, so callers have to check the size.
std::vector<StatsRow> WindowsProgram::wait_for_rows(std::size_t count) const {
  std::vector<StatsRow> rows;
  (void)eventually([&] { return (rows = stats_rows()).size() >= count; }, wait_limit(60s), 50ms);
  return rows;
}

void WindowsProgram::expect_scan_prints(const std::string& code, const std::string& cell) const {
  ASSERT_TRUE(state_becomes([](const nlohmann::json& s) {
    return s["scanning"] == true && s["dbProblem"] == "" && s["dbPath"] != "";
  })) << invoke("get_state").dump();
  // A pause above 50 ms that the loaded machine forces between two keys
  // splits the code, and its parts end as "not found" rows at their
  // deadline: such a try is typed again.
  const auto keys = scanner_keys(code);
  std::vector<StatsRow> rows;
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto typed = platform::type_keys(keys, 1ms);
    ASSERT_TRUE(typed.has_value()) << typed.error().text();
    // `rows` still holds the last reading of the try before. If that try was split into two "not
    // found" rows, `before` is 2 and this one waits for a third row.
    const std::size_t before = rows.size();
    rows = wait_for_rows(before + 1);
    // A new row may belong to a fragment, so only a last row that says "printed" ends the tries.
    // Otherwise a late row gets 10 more seconds, since typing again too early could print the
    // label twice.
    if (rows.size() > before && rows.back().result == "printed") break;
    (void)eventually([&] { return (rows = stats_rows()).size() > before && rows.back().result == "printed"; },
                     wait_limit(10s), 100ms);
    if (!rows.empty() && rows.back().result == "printed") break;
  }
  ASSERT_FALSE(rows.empty()) << "the scan wrote no statistics row";
  // A WB label carries its cell as its full address too.
  EXPECT_EQ(rows.back(), (StatsRow{code_hash(code), cell, "printed", "", 0, printer_, "wb", cell}));
}

// Each try starts a new host process and sends the whole request again. A reply without "status",
// such as host_exchange's {"test": why}, ends the loop at once, so a broken host shows up without
// the full wait.
nlohmann::json WindowsProgram::host_exchange_with_program(const nlohmann::json& request) {
  nlohmann::json reply;
  (void)eventually(
      [&] {
        reply = host_exchange(beside_this_program("morvane.exe"), request);
        return reply.value("status", "") != "app_not_running";
      },
      wait_limit(30s), 200ms);
  return reply;
}

// Reading removes the file, so a second call returns only boxes recorded since the first.
std::vector<nlohmann::json> WindowsProgram::take_error_boxes() {
  std::vector<nlohmann::json> boxes;
  auto text = platform::read_file(error_box_file_);
  if (!text) return boxes;
  (void)platform::remove_file(error_box_file_);
  std::size_t from = 0;
  // Each box is one line ended by a line feed. A line that is not valid JSON becomes a discarded
  // value instead of an exception and still counts as a box, so TearDown's check fails on it too.
  for (std::size_t lf; (lf = text->find('\n', from)) != std::string::npos; from = lf + 1)
    boxes.push_back(nlohmann::json::parse(text->substr(from, lf - from), nullptr, false));
  return boxes;
}

void WindowsProgram::expect_one_label_page(const std::string& text) const {
  auto pages = render_postscript(printers_.output_of(printer_), 203);
  ASSERT_TRUE(pages.has_value()) << pages.error();
  ASSERT_EQ(pages->size(), 1u);
  const Settings s = start_settings();
  const auto raster = render_label(text, s.width, s.height, s.vertical, s.underline_number, std::nullopt);
  ASSERT_TRUE(raster.has_value()) << raster.error();
  const GrayPage want = stretched_page(raster->pixels, raster->width, raster->height, layout_of(printer_));
  // The trip through PostScript moves edges by a pixel.
  EXPECT_EQ(unexplained_pixels(want, pages->front(), 1), 0u) << "the page is not the label of " << text;
  // More than a fiftieth of the pixels has to be black: on a page of 100000 pixels, at least 2001.
  EXPECT_GT(black_pixels(pages->front()), want.pixels.size() / 50) << "a blank page";
}

std::optional<int> WindowsProgram::wait_for_end(std::chrono::milliseconds limit) {
  return program_ ? program_->wait_for(limit) : std::nullopt;
}

}  // namespace morvane::testing
