/*
 * Checks which WB status is chosen for a Core that has scanned nothing, and how closing the window
 * and quitting act on a headless shell. A table row is written into a fresh Core, wb_idle_status
 * reads it, and the answer is compared with the row. The shell tests judge by the recorded
 * platform actions and by the value the event loop returns.
 */
#include <gtest/gtest.h>

#include "app/idle_status.h"
#include "app/shell_start.h"
#include "shell/headless_shell.h"
#include "support/case_name.h"
#include "support/program.h"
#include "support/test_world.h"

namespace morvane {
namespace {

struct IdleCase {
  const char* name;
  const char* db_problem;
  bool background, test_mode, acceptance_only;
  const char* kind;
  const char* title;
};

void PrintTo(const IdleCase& c, std::ostream* os) {
  *os << "db_problem \"" << c.db_problem << "\", background " << c.background << ", test_mode " << c.test_mode
      << ", acceptance_only " << c.acceptance_only << " -> " << c.kind << " \"" << c.title << "\"";
}

class WbIdleStatus : public ::testing::TestWithParam<IdleCase> {};

// The rows set several conditions at once to pin their order: a database problem beats background
// off, which beats test mode. With no problem, background false and test_mode true, the kind is
// "paused", not "ready".
TEST_P(WbIdleStatus, FirstMatchingRuleWins) {
  const IdleCase& c = GetParam();
  auto core = make_core(CoreInit{});
  core->db_problem.value = c.db_problem;
  core->settings.value.background = c.background;
  core->settings.value.test_mode = c.test_mode;
  core->settings.value.acceptance_only = c.acceptance_only;
  MarketplaceStatus s = wb_idle_status(*core);
  EXPECT_EQ(s.kind, c.kind);
  EXPECT_EQ(s.title, c.title);
  EXPECT_EQ(s.cell, "");
  // Eight characters fit a clock time such as 09:00:00; the value itself differs from run to run.
  EXPECT_EQ(s.at.size(), 8u);
  if (*c.db_problem) {
    EXPECT_EQ(s.detail, c.db_problem);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, WbIdleStatus,
    ::testing::Values(
        IdleCase{"NoAcceptanceMarkStopsAutoPrint", "В базе WB нет отметки о приёмке", false, true, true, "error",
                 "Автопечать WB остановлена"},
        IdleCase{"OtherDbProblemMeansNoAccess", "База WB не найдена", false, true, true, "error",
                 "Нет доступа к базе WB"},
        IdleCase{"BackgroundOffIsPaused", "", false, true, true, "paused", "Сканирование на паузе"},
        IdleCase{"TestModeIsNamed", "", true, true, true, "ready", "Режим проверки"},
        IdleCase{"ReadyWithAcceptanceOnly", "", true, false, true, "ready", "Готов к сканированию"},
        IdleCase{"ReadyWithoutAcceptanceOnly", "", true, false, false, "ready", "Готов к сканированию"}),
    testing::CaseName());

TEST(WindowHandler, CloseOnlyHidesTheWindow) {
  testing::TestWorld world(false);
  shell::HeadlessShell app;
  EXPECT_TRUE(hide_on_close(app, WindowEvent::close_requested));
  EXPECT_FALSE(hide_on_close(app, WindowEvent::moved));
  auto actions = testing::read_actions(world.platform_dir());
  // One action for two events: the move must record nothing.
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]["do"], "hide");
  EXPECT_EQ(actions[0]["window"], "main");
}

TEST(Quit, EndsTheEventLoopWithZero) {
  testing::TestWorld world(false);
  shell::HeadlessShell app;
  // Posted before the loop runs, so the loop itself has to carry out the quit and then return.
  app.post([&] { quit_app(app); });
  EXPECT_EQ(app.run_event_loop(), 0);
}

}  // namespace
}  // namespace morvane
