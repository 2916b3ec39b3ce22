// The Windows program users get (morvane.exe with the real Win32 devices),
// started under wine in a world of its own: the test's user folders
// (APPDATA, LOCALAPPDATA, WINDIR with the label fonts: a started program
// gets this process's environment; the Desktop that the shell's folders
// name, which wine links to the Linux home), its settings, a test printer of
// wine's PostScript driver and a WB database at the standard place. Like a
// user's, its environment names no source tree: the extension comes from
// the program's own folder. The page it opens in "the browser" is caught
// (program_page.h) for the launch's token; the shell's folder association is
// taken over by a recorder of the test's own too, so the folder the program
// opens in the file manager lands in a file (and no file-manager window of
// wine's outlives the test). Error boxes are recorded
// (MORVANE_ERROR_BOX_RECORD), not shown: a test that expects none fails on
// one instead of waiting for a click.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/settings.h"
#include "fixtures/wb_fixture.h"
#include "platform/env.h"
#include "platform/harness.h"
#include "program_page.h"
#include "support/test_printers.h"
#include "support/test_world.h"

namespace morvane::testing {

// One row of stats.sqlite, every column but the row number and the time.
struct StatsRow {
  std::string code_hash, cell, result, error;
  int repeat = 0;
  std::string printer, marketplace, full_address;
  bool operator==(const StatsRow&) const = default;
};
void PrintTo(const StatsRow& r, std::ostream* os);

class WindowsProgram : public ::testing::Test {
 protected:
  // Skips without wine or a display; the printer, settings and the http
  // association in place.
  void SetUp() override;
  // Ends a running program with the session's end (as at log-off): it must
  // end with code 0. Puts the http association back.
  void TearDown() override;

  // The settings the program starts with: the test printer in the Windows
  // mode, its label size, scanning on, no autostart entry.
  Settings start_settings() const;
  // Writes the WB database at %APPDATA%\com.example\wb_point_desktop.
  void write_wb_database(const WbFixture& fixture);
  // A database with one item of `code` in `cell`, accepted just now (its
  // mark inside the acceptance window).
  static WbFixture accepted_just_now(const std::string& code, std::int64_t cell);
  std::string wb_database_path() const;
  // The Desktop folder the shell names while the test runs (the world's).
  std::string desktop_dir() const;

  // Starts morvane.exe (without --autostart, so it opens its page at once)
  // and waits for the page's address; the first code gives the token.
  void start_program();
  // The next page address the program opens, once it has (removed from the
  // recorder's file, so the one after that can be waited for).
  std::optional<OpenedPage> next_opened_page(std::chrono::milliseconds limit = std::chrono::seconds(60));
  // The next folder the program opens in the file manager, the same way.
  std::optional<std::string> next_opened_folder(std::chrono::milliseconds limit = std::chrono::seconds(60));
  // POST /invoke with the token: the whole answer ({"ok":…} or {"err":…}).
  nlohmann::json invoke(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object()) const;
  // get_state's result until `ready` holds for it (false on time-out).
  bool state_becomes(const std::function<bool(const nlohmann::json&)>& ready) const;

  // The rows of stats.sqlite in order; empty while it has none.
  std::vector<StatsRow> stats_rows() const;
  // Waits until stats.sqlite has at least `count` rows.
  std::vector<StatsRow> wait_for_rows(std::size_t count) const;

  // Once the hook runs and the WB database is usable, types `code` with
  // SendInput at scanner speed (again when the loaded machine splits a try)
  // and expects its row: printed on the test printer with `cell`.
  void expect_scan_prints(const std::string& code, const std::string& cell) const;
  // host_exchange() with morvane.exe until the reply is not
  // "app_not_running" (the program's pipe comes a moment after its page), or
  // the time is up.
  static nlohmann::json host_exchange_with_program(const nlohmann::json& request);

  // The error boxes the started programs recorded, in order; the record is
  // emptied (the tear-down expects none left).
  std::vector<nlohmann::json> take_error_boxes();

  // The test printer's output is one page that shows the label of `text`
  // (the label's raster as the printable area stretches it).
  void expect_one_label_page(const std::string& text) const;

  // The program's end: none while it runs after `limit`.
  std::optional<int> wait_for_end(std::chrono::milliseconds limit);

  // Taken before the world, which keeps started programs off the display.
  std::optional<std::string> display_ = platform::env_nonempty("DISPLAY");
  TestWorld world_;
  TestPrinters printers_;
  std::string printer_;  // the test printer's name (58 × 40 mm, 203 dpi)
  std::unique_ptr<platform::Process> program_;
  OpenedPage page_;   // the first page the program opened
  std::string token_;

 private:
  std::string error_box_file_;
  PageRecorder pages_{world_.root() + "/opened-page.txt"};
  std::string folder_record_ = world_.root() + "/opened-folder.txt";  // where the recorder writes the folders
  std::optional<std::string> folder_before_;  // the association we replaced
  bool folder_taken_ = false;
  std::optional<std::string> desktop_before_;  // the shell's Desktop folder we replaced
  bool desktop_taken_ = false;
};

}  // namespace morvane::testing
