// Shared set-up of the command tests: an isolated world with the label
// fonts, a Core with an in-memory statistics database, a print queue whose
// jobs the test takes itself, a recording headless shell, and the command
// table over that Core.
#pragma once

#include <sqlite3.h>

#include <ctime>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/command_table.h"
#include "core/core.h"
#include "platform/clock.h"
#include "scan/scan_hook.h"
#include "shell/headless_shell.h"
#include "stats/stats_store.h"
#include "support/core_harness.h"
#include "support/test_world.h"
#include "wbdb/wb_database.h"

namespace morvane::testing {

class CommandTest : public ::testing::Test {
 protected:
  CommandTest() {
    // The Core gets the sending end and the fixture keeps the receiving one, so queued jobs wait
    // until jobs() takes them.
    auto channel = Channel<PrintJob>::create();
    rx = std::move(channel.second);
    CoreInit init;
    init.stats = std::move(*open_memory_stats_db());
    init.print_tx = std::move(channel.first);
    // Reads init.settings, so it has to come before init is moved into make_core.
    init.wb = make_wb_database(init.settings, std::nullopt);
    core = make_core(std::move(init));
    app = std::make_shared<shell::HeadlessShell>();
    // The log is attached before the Core is given the shell, so no event the Core sends through
    // it is missed.
    events.attach(*app);
    core->app.set(app);
    table = make_command_table(core);
  }
  // The clock override outlives the fixture unless cleared, and a frozen time would leak into the
  // next test. This body runs before the members are destroyed, so the scanner is stopped while
  // the Core is still held here.
  ~CommandTest() override {
    stop_scanner();
    platform::set_clock_override({});
  }

  // An unknown name is a test failure, while a command's own refusal is returned for the test to
  // inspect. After an unknown name the caller still gets an ordinary error to handle.
  bridge::CommandAnswer call(std::string_view name, const nlohmann::json& args = nlohmann::json::object()) {
    auto answer = dispatch_command(table, name, args);
    EXPECT_TRUE(answer.has_value()) << name << " is not in the table";
    return answer.value_or(std::unexpected(std::string("not in the table")));
  }
  nlohmann::json call_json(std::string_view name, const nlohmann::json& args = nlohmann::json::object()) {
    auto answer = call(name, args);
    EXPECT_TRUE(answer) << answer.error();
    return answer ? nlohmann::json::parse(*answer) : nlohmann::json();
  }
  std::vector<PrintJob> jobs() { return take_queued_jobs(*core, rx, taken_); }

  // A statistics row with a chosen time stamp.
  void insert_row(const std::string& at, const std::string& result, const std::string& marketplace = "wb",
                  int repeat = 0, const std::string& cell = "1", const std::string& error = "") {
    std::lock_guard lock(core->stats.mutex);
    sqlite3_stmt* st = nullptr;
    // Parameters 1 to 7 follow the column order with code_hash and printer left out, not the order
    // of this function's arguments.
    sqlite3_prepare_v2(core->stats.value.get(),
                       "insert into events(at,code_hash,cell,full_address,result,error,repeat,printer,marketplace)"
                       " values(?,'',?,?,?,?,?,'P',?)",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, at.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, cell.c_str(), -1, SQLITE_TRANSIENT);
    // The joined string dies at the end of this statement, before the step; SQLITE_TRANSIENT makes
    // SQLite take its own copy.
    sqlite3_bind_text(st, 3, ("addr " + cell).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, result.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, error.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 6, repeat);
    sqlite3_bind_text(st, 7, marketplace.c_str(), -1, SQLITE_TRANSIENT);
    // A failed prepare leaves st null, and stepping a null statement does not give SQLITE_DONE, so
    // that failure shows up here too.
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
  }

  // Local wall time of a calendar moment; the clock stands still there.
  static platform::WallTime local_moment(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: March 2026 becomes 126 and 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Lets mktime decide whether summer time applies; a fixed 0 would shift summer moments by an
    // hour.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
  }
  static void freeze_clock(platform::WallTime t) {
    platform::set_clock_override({nullptr, [t] { return t; }});
  }

  // Declared first, so it stands before the Core is built and goes after the other members.
  TestWorld world;
  Channel<PrintJob>::Receiver rx;
  std::shared_ptr<Core> core;
  std::shared_ptr<shell::HeadlessShell> app;
  EventLog events;
  bridge::CommandTable table;

 private:
  std::uint64_t taken_ = 0;
};

}  // namespace morvane::testing
