/*
 * Drives decision_log against real files in a separate test world and reads the results back from
 * disk. The tests cover the line format, the move of a full log to the older file, and what
 * becomes of lines while the log can't be opened. Busy files are simulated with FsFaults, which
 * also adds up the pauses between tries, so waiting is checked by its total.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/fs_faults.h"
#include "platform/harness.h"
#include "scan/decision_log.h"
#include "support/test_world.h"

namespace morvane {
namespace {

using testing::slurp;
using testing::spit;

class DecisionLogTest : public ::testing::Test {
 protected:
  testing::TestWorld world_;
};

TEST_F(DecisionLogTest, AppendsTimeStampedLinesCreatingTheFolder) {
  decision_log("…1234 (8 зн.)\tПЕЧАТЬ яч.57\tяч.57 · приёмка");
  decision_log("second");
  std::string text = slurp(decision_log_path());
  std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\t…1234 \(8 зн\.\)\tПЕЧАТЬ яч\.57\tяч\.57 · приёмка\n)"
                  R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\tsecond\n)");
  EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST_F(DecisionLogTest, LineBreaksInsideAnEntryBecomeSpaces) {
  // CR and LF turn into one space each, so "\r\n" leaves two, while the tab stays. A break kept as
  // it is would make one entry count as several lines.
  decision_log("a\r\nforged line\tb\nc");
  std::string text = slurp(decision_log_path());
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_TRUE(text.ends_with("\ta  forged line\tb c\n")) << text;
}

TEST_F(DecisionLogTest, RotatesOnlyPastTheLimit) {
  // Exactly at the limit the log must still be appended to; the next entry takes it past.
  spit(decision_log_path(), std::string(kDecisionLogLimit, 'x'));
  decision_log("kept");
  EXPECT_FALSE(std::filesystem::exists(decision_log_old_path()));
  // The time stamp is 19 characters and its tab one more, which makes 20; "kept" with its line
  // break adds 5.
  EXPECT_EQ(std::filesystem::file_size(decision_log_path()), kDecisionLogLimit + 20 + 5);

  // Rotation must replace an older file that already exists, not append to it or fail on it.
  spit(decision_log_old_path(), "older generation");
  decision_log("fresh");
  EXPECT_EQ(std::filesystem::file_size(decision_log_old_path()), kDecisionLogLimit + 25);
  std::string fresh = slurp(decision_log_path());
  EXPECT_TRUE(fresh.ends_with("\tfresh\n"));
  EXPECT_EQ(fresh.size(), 26u);
}

TEST_F(DecisionLogTest, ConcurrentWritersRotateOnce) {
  // One byte over the limit, so the first writer of a round has to rotate. A second rotation would
  // put the fresh file in place of the big one and lose it.
  const std::string big(kDecisionLogLimit + 1, 'x');
  for (int round = 0; round < 5; ++round) {
    spit(decision_log_path(), big);
    // Removed so that the older file compared below can only come from this round.
    std::filesystem::remove(decision_log_old_path());
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) writers.emplace_back([i] { decision_log("writer " + std::to_string(i)); });
    for (auto& t : writers) t.join();
    // The big file is the older generation; the fresh file holds every line.
    EXPECT_EQ(slurp(decision_log_old_path()), big);
    std::string fresh = slurp(decision_log_path());
    EXPECT_EQ(std::count(fresh.begin(), fresh.end(), '\n'), 8) << fresh;
  }
}

// Another program holds the log: the line waits a few seconds, then is kept
// in memory; for a while after, a line is tried once only (a spreadsheet that
// keeps the log locked must not slow every scan), and once the log is free
// again the kept lines are written first, in order, and lines are waited for
// as before.
TEST_F(DecisionLogTest, AHeldLogKeepsItsLinesInOrderAndThenTriesOnceUntilFree) {
  decision_log("first");
  auto is_log = [](std::string_view p) { return platform::path_file_name(p) == "scan_decisions.log"; };
  platform::FsFaults faults;
  // Fifteen failures use up all tries of the first call; the sixteenth is left over for the next
  // call.
  faults.inject_times(platform::FsCall::create, platform::FsFault::busy, 15 + 1, is_log);
  decision_log("kept after waiting");
  EXPECT_EQ(faults.failures(platform::FsCall::create), 15);
  EXPECT_EQ(faults.paused(), std::chrono::milliseconds(4630));
  decision_log("kept at once");
  // One more failure and no more paused time: this call tried once and kept its line without
  // waiting.
  EXPECT_EQ(faults.failures(platform::FsCall::create), 16);
  EXPECT_EQ(faults.paused(), std::chrono::milliseconds(4630));
  const std::string meanwhile = slurp(decision_log_path());
  EXPECT_EQ(std::count(meanwhile.begin(), meanwhile.end(), '\n'), 1) << meanwhile;
  // The faults are used up, so this call opens the log, writes the two kept lines ahead of its own
  // and goes back to patient waiting.
  decision_log("written");
  faults.inject_times(platform::FsCall::create, platform::FsFault::busy, 2, is_log);
  decision_log("written after a moment");
  // Two failures cost 10 ms and 20 ms before the third try succeeds. In the try-once state the
  // first failure would have ended the call with no pause.
  EXPECT_EQ(faults.paused(), std::chrono::milliseconds(4630 + 10 + 20));
  const std::string text = slurp(decision_log_path());
  std::vector<std::string> entries;
  // Takes the text between the first tab of a line and its end, which drops the time stamp.
  for (std::size_t at = 0; (at = text.find('\t', at)) != std::string::npos;) {
    const std::size_t end = text.find('\n', at);
    entries.push_back(text.substr(at + 1, end - at - 1));
    at = end;
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"first", "kept after waiting", "kept at once", "written",
                                               "written after a moment"}))
      << text;
}

// A log held for long keeps the newest lines within its limit, whole.
TEST_F(DecisionLogTest, AHeldLogKeepsTheNewestLinesWithinItsLimit) {
  auto is_log = [](std::string_view p) { return platform::path_file_name(p) == "scan_decisions.log"; };
  const std::string filler(1000, 'x');
  // Each entry is longer than 1000 characters, so this many overrun the limit by at least 50
  // entries.
  const int lines = static_cast<int>(kDecisionLogWaitingLimit / 1000) + 50;
  {
    platform::FsFaults faults;
    faults.inject(platform::FsCall::create, platform::FsFault::busy, is_log);
    for (int i = 0; i < lines; ++i) decision_log(std::to_string(i) + " " + filler);
  }
  decision_log("free");
  const std::string text = slurp(decision_log_path());
  EXPECT_LE(text.size(), kDecisionLogWaitingLimit + 100);
  // The tab and the space around the number keep "0" from matching inside "10" or "200".
  EXPECT_EQ(text.find("\t0 "), std::string::npos) << "the oldest went";
  EXPECT_NE(text.find("\t" + std::to_string(lines - 1) + " "), std::string::npos);
  EXPECT_TRUE(text.ends_with("\tfree\n"));
  std::size_t at = 0;
  // Position 19 is the tab right after the time stamp; a line cut at its front would have
  // something else there.
  for (std::size_t next; (next = text.find('\n', at)) != std::string::npos; at = next + 1)
    EXPECT_EQ(text[at + 19], '\t') << "whole lines only, each with its time";
}

TEST_F(DecisionLogTest, AnUnusableDataFolderIsNoError) {
  // A plain file stands where the data folder should be, so no folder can be created below it.
  spit(world_.root() + "/not-a-folder", "file");
  platform::env_set("APPDATA", world_.root() + "/not-a-folder");
  decision_log("lost");  // returns normally
  SUCCEED();
}

}  // namespace
}  // namespace morvane
