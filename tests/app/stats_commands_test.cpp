/*
 * Runs the get_stats and export_csv commands against rows placed in the statistics database and
 * checks the JSON and the CSV they give. A test freezes the clock, inserts rows with explicit
 * local times, then sends a query of period and marketplace. Both commands take the same query, so
 * order and period rules are checked through either of them. The database connection is shared
 * through core, and tests that touch it directly take its mutex first. The last group removes the
 * table to check that both commands report the failure.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "command_fixture.h"
#include "core/stats_event.h"
#include "platform/env.h"
#include "platform/harness.h"
#include "stats/csv_export.h"
#include "support/program.h"

namespace morvane::testing {
namespace {

using nlohmann::json;

// Holds the helpers for sending a query and reducing a report to its cell texts, which serve as
// row names in the expected lists.
class StatsCommands : public CommandTest {
 protected:
  json stats(const json& query) { return call_json("get_stats", {{"query", query}}); }
  static json q(const char* period, const char* marketplace = "wb") {
    return {{"period", period}, {"marketplace", marketplace}};
  }
  // The cells of a report's rows, in order.
  static std::vector<std::string> cells(const json& report) {
    std::vector<std::string> out;
    for (const auto& e : report["events"]) out.push_back(e["cell"]);
    return out;
  }
};

// Just after midnight on 1 March: each row sits on one side of a bound.
class StatsPeriods : public StatsCommands {
 protected:
  void SetUp() override {
    // With the clock at 00:00:30 on 1 March 2026, the row for 2 March lies in the future, so its
    // absence from the lists proves that a period has an upper bound too.
    freeze_clock(local_moment(2026, 3, 1, 0, 0, 30));
    insert_row("2026-03-02T00:00:00", "printed", "wb", 0, "tomorrow");
    insert_row("2026-03-01T00:00:00", "printed", "wb", 0, "today-start");
    insert_row("2026-02-28T23:59:59", "printed", "wb", 0, "yesterday-end");
    insert_row("2026-02-28T00:00:00", "printed", "wb", 0, "yesterday-start");
    insert_row("2026-02-23T00:00:00", "printed", "wb", 0, "day-6");
    insert_row("2026-02-22T23:59:59", "printed", "wb", 0, "day-7");
    insert_row("2026-01-31T00:00:00", "printed", "wb", 0, "day-29");
    insert_row("2026-01-30T23:59:59", "printed", "wb", 0, "day-30");
    insert_row("2026-03-01T00:00:10", "printed", "ozon", 0, "ozon-today");
  }
};

TEST_F(StatsPeriods, EachPeriodCoversItsLocalDays) {
  using V = std::vector<std::string>;
  EXPECT_EQ(cells(stats(q("today"))), V{"today-start"});
  EXPECT_EQ(cells(stats(q("yesterday"))), (V{"yesterday-end", "yesterday-start"}));
  // Seven days means today and the six before it: 1 March, then 28 back to 23 February. The row
  // one second before 23 February falls out.
  EXPECT_EQ(cells(stats(q("7"))), (V{"today-start", "yesterday-end", "yesterday-start", "day-6"}));
  // Thirty days are 1 March, the 28 days of February and 31 January, so the row at 23:59:59 on 30
  // January is the first one too old.
  EXPECT_EQ(cells(stats(q("30"))),
            (V{"today-start", "yesterday-end", "yesterday-start", "day-6", "day-7", "day-29"}));
  // An unknown period falls back to today. The match is exact, so the capitalised "Today" takes
  // the fallback as well.
  for (const char* other : {"90", "Today", ""}) EXPECT_EQ(cells(stats(q(other))), V{"today-start"}) << other;
  EXPECT_EQ(cells(stats(q("today", "ozon"))), V{"ozon-today"});
  // The marketplace is not trimmed: with its trailing space it matches no row, and the answer
  // keeps its full shape with zero counters.
  EXPECT_EQ(stats(q("30", "ozon ")), json::parse(R"({"events":[],"summary":{"all":0,"error":0,)"
                                                 R"("notFound":0,"printed":0,"repeat":0,"skipped":0,"test":0}})"));
}

TEST_F(StatsPeriods, ArrayFormAnswersTheSame) {
  // In the array form the position gives the meaning: period first, marketplace second.
  EXPECT_EQ(stats(json::array({"yesterday", "wb"})), stats(q("yesterday")));
}

TEST_F(StatsCommands, CountersCoverEveryRowAndEventsTheNewest300) {
  freeze_clock(local_moment(2026, 3, 1, 12, 0, 0));
  for (int i = 0; i < 295; ++i) {
    char at[32];
    // Rows are one second apart, so row 0 is at 10:00:00 and row 294 at 10:04:54. That makes their
    // order definite.
    std::snprintf(at, sizeof at, "2026-03-01T10:%02d:%02d", i / 60, i % 60);
    insert_row(at, "printed", "wb", 0, std::to_string(i));
  }
  insert_row("2026-03-01T11:00:00", "printed", "wb", 1, "reprint");
  insert_row("2026-03-01T11:00:01", "repeat", "wb", 1, "repeat");
  insert_row("2026-03-01T11:00:02", "skipped", "wb", 0, "s");
  insert_row("2026-03-01T11:00:03", "not_found", "wb", 0, "n");
  insert_row("2026-03-01T11:00:04", "error", "wb", 1, "e");
  insert_row("2026-03-01T11:00:05", "test", "wb", 0, "t");
  insert_row("2026-03-01T11:00:06", "odd", "wb", 0, "o");
  const json r = stats(q("today"));
  // 295 + 7 rows make 302. Printed is 295 + 1, and repeat counts the flag whatever the result: the
  // reprint, the repeat and the error give 3. The row with result "odd" is counted only in all.
  EXPECT_EQ(r["summary"], json::parse(R"({"all":302,"printed":296,"skipped":1,"notFound":1,"error":1,)"
                                      R"("repeat":3,"test":1})"));
  ASSERT_EQ(r["events"].size(), 300u);
  EXPECT_EQ(r["events"][0]["cell"], "o");
  EXPECT_EQ(r["events"][299]["cell"], "2");  // rows 0 and 1 are the oldest two beyond the cap
  // Six rows are newer than the reprint, which puts it at index 6. The stored 1 comes out as a
  // JSON true.
  EXPECT_EQ(r["events"][6], json::parse(R"({"at":"2026-03-01T11:00:00","cell":"reprint","error":"",)"
                                        R"("fullAddress":"addr reprint","marketplace":"wb","printer":"P",)"
                                        R"("repeat":true,"result":"printed"})"));
}

TEST_F(StatsCommands, AnswerIsSortedByKey) {
  freeze_clock(local_moment(2026, 3, 1, 12, 0, 0));
  insert_row("2026-03-01T11:00:00", "printed");
  // Works on the raw text, because comparing parsed JSON objects would hide the order of the keys.
  const std::string text = *call("get_stats", {{"query", q("today")}});
  EXPECT_EQ(text.rfind(R"({"events":[{"at":"2026-03-01T11:00:00","cell":"1","error":"","fullAddress":)", 0), 0u)
      << text;
  EXPECT_NE(text.find(R"("summary":{"all":1,"error":0,"notFound":0,"printed":1,)"), std::string::npos) << text;
}

TEST_F(StatsCommands, NullColumnsReadAsEmptyAndUnreadableRowsAreLeftOut) {
  freeze_clock(local_moment(2026, 3, 1, 12, 0, 0));
  {
    // The connection is shared with the commands, so it is used under its mutex. The block ends
    // the lock before get_stats is called.
    std::lock_guard lock(core->stats.mutex);
    char* err = nullptr;
    // The first row has NULL in each column that allows it. The second holds a blob in cell, which
    // is not text even though its byte is a letter, so that row cannot be read.
    sqlite3_exec(core->stats.value.get(),
                 "insert into events(at,result,marketplace,cell,error,repeat,printer,full_address) values"
                 "('2026-03-01T10:00:00','printed','wb',null,null,null,null,''),"
                 "('2026-03-01T10:00:01','printed','wb',x'41',null,0,'','')",
                 nullptr, nullptr, &err);
    EXPECT_EQ(err, nullptr) << err;
    sqlite3_free(err);
  }
  const json r = stats(q("today"));
  // One unreadable row is dropped by itself and does not make the whole report fail.
  ASSERT_EQ(r["events"].size(), 1u);
  EXPECT_EQ(r["events"][0]["cell"], "");
  EXPECT_EQ(r["events"][0]["repeat"], false);
}

// Rows of one second, written by the product's writer into a real
// stats.sqlite: the newest written comes first in the page's list and in the
// CSV file (a skip and its "print anyway" share their second).
class StatsSameSecond : public StatsCommands {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(world.data_dir());
    auto file = open_stats_db_at(world.data_dir() + "/stats.sqlite");
    ASSERT_TRUE(file) << file.error().text;
    {
      std::lock_guard lock(core->stats.mutex);
      // The connection is replaced under the mutex, so record_event below writes to the file just
      // opened.
      core->stats.value = std::move(*file);
    }
    freeze_clock(local_moment(2026, 3, 1, 12, 0, 0));
    // The clock stands still, so all three rows carry the same time. Sorting by time alone would
    // leave their order open, and only the order of writing can settle it.
    for (const char* result : {"skipped", "printed", "repeat"})
      record_event(*core, {.cell = std::string("c-") + result, .result = result, .marketplace = "wb"});
  }
};

TEST_F(StatsSameSecond, NewestWrittenComesFirstInTheReport) {
  EXPECT_EQ(cells(stats(q("today"))), (std::vector<std::string>{"c-repeat", "c-printed", "c-skipped"}));
}

TEST_F(StatsSameSecond, NewestWrittenComesFirstInTheCsvFile) {
  const std::string bytes = slurp(call_json("export_csv", {{"query", q("today")}}));
  // The semicolons on both sides tie the match to a whole field, so the same text inside an
  // address is not taken for the cell.
  const auto at = [&](const char* cell) { return bytes.find(std::string(";") + cell + ";"); };
  // A missing cell gives npos, the largest value, which would let the last comparison pass. The
  // skipped row is the one on the right there, so it alone needs this guard.
  ASSERT_NE(at("c-skipped"), std::string::npos) << bytes;
  EXPECT_LT(at("c-repeat"), at("c-printed")) << bytes;
  EXPECT_LT(at("c-printed"), at("c-skipped")) << bytes;
}

TEST(CsvClean, ReplacesSeparatorsAndLineBreaksOnly) {
  // Each separator or line break character becomes one space, so \r\n leaves two. Tabs stay, and a
  // formula start is not this function's concern.
  EXPECT_EQ(csv_clean("a;b\r\nc\td"), "a b  c\td");
  EXPECT_EQ(csv_clean("=1+2"), "=1+2");
}

TEST(CsvOutsideField, FormulaStartsGetAQuote) {
  // A leading apostrophe makes a spreadsheet take the field as text. The test looks at the first
  // character only, so a plain -1 gets it too.
  for (const char* f : {"=HYPERLINK(\"x\")", "+7", "-1", "@SUM(A1)"})
    EXPECT_EQ(csv_outside_field(f), std::string("'") + f) << f;
  EXPECT_EQ(csv_outside_field(";=1"), " =1");  // cleaned first: no longer a formula start
  EXPECT_EQ(csv_outside_field("12-A"), "12-A");
  EXPECT_EQ(csv_outside_field(""), "");
}

class CsvExport : public StatsCommands {
 protected:
  std::string downloads() const { return world.userprofile() + "/Downloads"; }
  // The platform's recorded actions are read back, and only folder openings are kept, so other
  // actions do not disturb the counts.
  std::vector<json> opened() const {
    std::vector<json> out;
    for (const auto& a : read_actions(world.platform_dir()))
      if (a["action"] == "open_folder") out.push_back(a);
    return out;
  }
};

TEST_F(CsvExport, EmptyPeriodGivesBomAndHeaderOnly) {
  freeze_clock(local_moment(2026, 3, 1, 9, 5, 0));
  const json path = call_json("export_csv", {{"query", q("yesterday", "ozon")}});
  // The name is built from the marketplace label and the frozen time. The time uses a hyphen
  // because a colon is not allowed in Windows file names.
  EXPECT_EQ(path, downloads() + "/Морвейн — Ozon — 2026-03-01 09-05.csv");
  const std::string bytes = slurp(path);
  // The 133 bytes are 3 for the byte order mark, 128 for the header and 2 for the line end.
  EXPECT_EQ(bytes.size(), 133u);
  EXPECT_EQ(bytes, std::string("\xEF\xBB\xBF") + kCsvHeader + "\r\n");
  ASSERT_EQ(opened().size(), 1u);
  EXPECT_EQ(opened()[0]["path"], downloads());
}

TEST_F(CsvExport, RowsKeepEightFieldsAndOutsideTextCannotBeAFormula) {
  freeze_clock(local_moment(2026, 3, 1, 12, 0, 0));
  insert_row("2026-03-01T10:00:00", "error", "wb", 1, "=cmd|'/c calc'!A1", "нет; связи\r\nсовсем");
  insert_row("2026-03-01T11:00:00", "printed", "wb", 0, "A;1");
  const json path = call_json("export_csv", {{"query", q("today")}});
  EXPECT_EQ(path, downloads() + "/Морвейн — WB — 2026-03-01 12-00.csv");
  // The later row comes first although it was inserted second. Only the cell starts with "=" and
  // gets the apostrophe; the address begins with "addr", so the same text inside it stays as it
  // is. In the error text, "; " becomes two spaces.
  EXPECT_EQ(slurp(path), std::string("\xEF\xBB\xBF") + kCsvHeader + "\r\n" +
                             "2026-03-01T11:00:00;A 1;addr A 1;printed;;0;P;wb\r\n"
                             "2026-03-01T10:00:00;'=cmd|'/c calc'!A1;addr =cmd|'/c calc'!A1;error;"
                             "нет  связи  совсем;1;P;wb\r\n");
}

TEST_F(CsvExport, SameMinuteReplacesAndOtherMarketplacesAreWb) {
  freeze_clock(local_moment(2026, 3, 1, 12, 0, 0));
  insert_row("2026-03-01T10:00:00", "printed");
  const json first = call_json("export_csv", {{"query", q("today")}});
  // The label and the minute are equal, so both exports share one path. The rows are still chosen
  // by the raw value, which leaves the header alone and shows that the first file's longer content
  // is fully replaced.
  const json second = call_json("export_csv", {{"query", q("today", "ozon ")}});
  EXPECT_EQ(first, second);  // "ozon " is not "ozon": labelled WB, and its rows are none
  EXPECT_EQ(slurp(second).size(), 133u);
}

TEST_F(CsvExport, WithoutUserProfileTheDataFolderIsUsed) {
  freeze_clock(local_moment(2026, 3, 1, 12, 0, 0));
  platform::env_unset("USERPROFILE");
  const json path = call_json("export_csv", {{"query", q("today")}});
  // The variable belongs to the whole process, so it is put back right after the call, before a
  // failed assertion can leave the test early.
  platform::env_set("USERPROFILE", world.userprofile());
  EXPECT_EQ(path, world.data_dir() + "/Морвейн — WB — 2026-03-01 12-00.csv");
  EXPECT_TRUE(std::filesystem::exists(path.get<std::string>()));
  ASSERT_EQ(opened().size(), 1u);
  EXPECT_EQ(opened()[0]["path"], world.data_dir());
}

TEST_F(CsvExport, WriteFailureAnswersTheSystemTextAndOpensNothing) {
  const std::string profile = world.root() + "/blocked";
  // With a regular file in the place of Downloads, neither the folder nor a file below it can be
  // created.
  spit(profile + "/Downloads", "a file where the folder should be");
  platform::env_set("USERPROFILE", profile);
  auto r = call("export_csv", {{"query", q("today")}});
  platform::env_set("USERPROFILE", world.userprofile());
  ASSERT_FALSE(r);
  // The system's text alone (a folder on the path is a file), no prefix.
  EXPECT_THAT(r.error(), ::testing::MatchesRegex("[A-Za-z][^(]* \\(os error [0-9]+\\)"));
  EXPECT_TRUE(opened().empty());
}

// The statistics cannot be read (here its table is gone, as in a damaged
// file): both commands fail with SQLite's text, never an empty period.
class StatsUnreadable : public CsvExport {
 protected:
  void SetUp() override {
    CsvExport::SetUp();
    // The row makes an empty report a wrong answer, so a read error taken for "no rows" would be
    // noticed.
    insert_row("2026-03-01T10:00:00", "printed");
    // The table is dropped through the live connection, so the next query fails while the
    // connection itself stays open.
    ASSERT_EQ(sqlite3_exec(core->stats.value.get(), "drop table events", nullptr, nullptr, nullptr), SQLITE_OK);
  }
};

TEST_F(StatsUnreadable, GetStatsFailsWithTheDatabaseText) {
  auto r = call("get_stats", {{"query", q("today")}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::string(kStatsReadFailed) + "no such table: events");
}

TEST_F(StatsUnreadable, ExportWritesNoFileAndOpensNothing) {
  auto r = call("export_csv", {{"query", q("today")}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::string(kStatsReadFailed) + "no such table: events");
  // The folder may not have been created at all, and is_empty throws for a missing path, so
  // existence is tested first.
  EXPECT_TRUE(!std::filesystem::exists(downloads()) || std::filesystem::is_empty(downloads()));
  EXPECT_TRUE(opened().empty());
}

}  // namespace
}  // namespace morvane::testing
