// The real program started in a private world.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <thread>

#include "core/settings.h"
#include "ozon/extension_id.h"
#include "platform/harness.h"
#include "platform/process.h"
#include "support/program.h"
#include "support/test_world.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

TEST(Program, FirstStartWritesDefaultsRunsAndQuitsOnInterrupt) {
  testing::TestWorld world;
  auto p = platform::start_process(testing::program_path(), {"--autostart"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
  Settings expected;
  expected.extra["v2_defaults"] = true;
  EXPECT_EQ(testing::slurp(world.data_dir() + "/settings.json"), settings_file_text(expected));
  // Started with --autostart: no window shown.
  EXPECT_FALSE(testing::wait_for_action(world.platform_dir(), {{"action", "window"}, {"do", "show"}}, 100ms));
  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(testing::wait_limit(10s)), 0);
}

// A quiet update that failed left word for the program (its setup program
// started it again with --autostart): the window shows all the same, to tell
// the user why, and the word is taken, so the next start says nothing.
TEST(Program, AFailedQuietUpdateShowsTheWindowOnceAndTakesTheNote) {
  testing::TestWorld world;
  std::filesystem::create_directories(world.data_dir());
  const std::string note = world.data_dir() + "/update-failed.json";
  testing::spit(note, R"({"version":"2.1.3","reason":"held"})");
  auto p = platform::start_process(testing::program_path(), {"--autostart"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
  EXPECT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "window"}, {"do", "show"}}));
  EXPECT_FALSE(std::filesystem::exists(note)) << "the note would be told at every start";
  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(testing::wait_limit(10s)), 0);
}

// A launch killed while saving leaves "settings.PID-N.tmp"; the next start
// removes it, but never the file of a writer that still runs.
TEST(Program, StartRemovesTheTemporaryFilesOfEndedLaunches) {
  testing::TestWorld world;
  auto ended = platform::start_process("/bin/true", {});
  ASSERT_TRUE(ended);
  ASSERT_EQ((*ended)->wait_for(testing::wait_limit(30s)), 0);
  const std::string left = world.data_dir() + "/settings." + std::to_string((*ended)->id()) + "-3.tmp";
  const std::string live = world.data_dir() + "/settings." + std::to_string(platform::current_process_id()) + "-1.tmp";
  std::filesystem::create_directories(world.data_dir());
  testing::spit(left, "{\"printer\":");
  testing::spit(live, "{}");
  auto p = platform::start_process(testing::program_path(), {"--autostart"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(live));
  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(testing::wait_limit(10s)), 0);
}

TEST(Program, SecondLaunchHandsOverAndTheFirstShowsItsWindow) {
  testing::TestWorld world;
  auto first = platform::start_process(testing::program_path(), {"--autostart"});
  ASSERT_TRUE(first);
  ASSERT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
  auto second = platform::run_process(testing::program_path(), {}, "");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->exit_code, 0);
  EXPECT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "window"}, {"do", "show"}}));
  EXPECT_FALSE((*first)->wait_for(50ms).has_value());  // still running
  (*first)->interrupt();
  EXPECT_EQ((*first)->wait_for(testing::wait_limit(10s)), 0);
}

// The running instance is stopped (as a debugger or a hung system would
// hold it): a second launch gives up with a message instead of hanging, on
// the error output and in the one error box of a fatal end (recorded).
TEST(Program, SecondLaunchThatCannotHandOverExitsWithAMessage) {
  testing::TestWorld world;
  auto first = platform::start_process(testing::program_path(), {"--autostart"});
  ASSERT_TRUE(first);
  ASSERT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
  const std::string pid = std::to_string((*first)->id());
  ASSERT_EQ(platform::run_process("/bin/kill", {"-STOP", pid}, "")->exit_code, 0);
  // The shell folds standard error into what we read; timeout tells a hang
  // (124) from the program's own failure.
  auto second = platform::run_process("/bin/sh", {"-c", "timeout 30 \"$0\" 2>&1", testing::program_path()}, "");
  (void)platform::run_process("/bin/kill", {"-CONT", pid}, "");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->exit_code, 101) << "not the fatal end (124: the second launch hung)";
  EXPECT_NE(second->out.find("the running instance did not answer"), std::string::npos) << second->out;
  std::vector<nlohmann::json> boxes;
  for (auto& action : testing::read_actions(world.platform_dir()))
    if (action.value("action", "") == "error_box") boxes.push_back(action);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].value("caption", ""), "Морвейн");
  EXPECT_EQ(boxes[0].value("text", ""),
            "«Морвейн» не запустился: не удалось связаться с уже запущенной копией программы. Если она зависла, "
            "закройте её в диспетчере задач и запустите «Морвейн» снова.\n\n"
            "error while running the application: the running instance did not answer within 5 s");
  (*first)->interrupt();
  EXPECT_EQ((*first)->wait_for(testing::wait_limit(10s)), 0);
}

// Another program holds the running instance's statistics file locked while
// a second launch starts: the live file stays where it is.
TEST(Program, SecondLaunchNeverMovesABusyStatisticsFileAside) {
  testing::TestWorld world;
  auto first = platform::start_process(testing::program_path(), {"--autostart"});
  ASSERT_TRUE(first);
  ASSERT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((world.data_dir() + "/stats.sqlite").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
  auto second = platform::run_process(testing::program_path(), {}, "");
  sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->exit_code, 0);
  EXPECT_TRUE(std::filesystem::exists(world.data_dir() + "/stats.sqlite"));
  for (const auto& e : std::filesystem::directory_iterator(world.data_dir()))
    EXPECT_FALSE(e.path().filename().string().starts_with("stats.corrupt-")) << e.path();
  (*first)->interrupt();
  EXPECT_EQ((*first)->wait_for(testing::wait_limit(10s)), 0);
}

TEST(Program, HostModeTouchesNoDataFolder) {
  testing::TestWorld world;
  auto r = platform::run_process(testing::program_path(), {ozon::kExtensionOrigin + "//"}, "");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_FALSE(std::filesystem::exists(world.data_dir()));
}

}  // namespace
}  // namespace morvane
