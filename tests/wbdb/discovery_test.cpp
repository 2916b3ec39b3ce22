// The start-up discovery against a real Core and real folders: which path
// stays, when the settings file is written, the stored problem and status.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/core.h"
#include "support/test_world.h"
#include "fixtures/wb_fixture.h"
#include "wbdb/wb_database.h"
#include "wbdb/wb_discovery.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::WbFixture;
using testing::WbVariant;

// Runs wb_db_discovery on a Core whose database path each test picks, with real files at the
// picked path, at the standard place under LOCALAPPDATA, at both or at neither. The outcome is
// then read back from the path in core->wb, the settings in memory and on disk, the stored problem
// and the "wb" status. The fixture's paths are built from world, so world has to stay the first
// member. The idle callback turns the stored problem into the status that discovery may put in
// place.
class WbDiscovery : public ::testing::Test {
 protected:
  testing::TestWorld world{false};
  std::string standard = world.localappdata() + "/com.example/wb_point_desktop/wb_point_db.sqlite";
  std::string settings_file = world.data_dir() + "/settings.json";

  std::shared_ptr<Core> core_with(std::optional<std::string> path, Settings s = {}) {
    CoreInit init;
    init.wb = make_wb_database(s, std::move(path));
    init.settings = s;
    return make_core(std::move(init));
  }

  void fixture_at(const std::string& path, WbVariant v = WbVariant::full) {
    fs::create_directories(fs::path(path).parent_path());
    WbFixture f;
    f.variant = v;
    ASSERT_EQ(testing::write_wb_fixture(path, f), "");
  }

  static MarketplaceStatus idle(Core& core) {
    std::lock_guard lock(core.db_problem.mutex);
    return make_cell_status(core.db_problem.value.empty() ? "ready" : "error", "", "idle",
                            core.db_problem.value);
  }

  static MarketplaceStatus wb_status(Core& core) {
    std::lock_guard lock(core.status.mutex);
    return core.status.value.at("wb");
  }
};

TEST_F(WbDiscovery, ConfiguredFileStaysAndSettingsAreNotWritten) {
  std::string configured = world.root() + "/mine/wb_point_db.sqlite";
  fixture_at(configured);
  fixture_at(standard);
  // Both files exist here, so a discovery that preferred the standard place would be caught by the
  // path check below.
  auto core = core_with(configured);
  wb_db_discovery(core, idle);
  EXPECT_EQ(wb_db_path(*core->wb), configured);
  EXPECT_FALSE(fs::exists(settings_file));
  EXPECT_EQ(core->db_problem.value, "");
  EXPECT_EQ(wb_status(*core).kind, "ready");
}

TEST_F(WbDiscovery, MissingFileIsSearchedAndStoredInSettings) {
  fixture_at(standard);
  Settings s;
  // The path goes in twice, as the database's path and as the stored setting, so the test can see
  // both move to the file that was found.
  s.db_path = world.root() + "/gone.sqlite";
  auto core = core_with(s.db_path, s);
  wb_db_discovery(core, idle);
  auto path = wb_db_path(*core->wb);
  ASSERT_TRUE(path);
  // Compared as files, not as text, since the path found may be spelled with other separators than
  // the one joined here.
  EXPECT_TRUE(fs::equivalent(*path, standard));
  EXPECT_EQ(core->settings.value.db_path, *path);
  auto saved = settings_from_text(testing::slurp(settings_file));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->db_path, *path);
  EXPECT_EQ(core->db_problem.value, "");
}

TEST_F(WbDiscovery, NothingFoundKeepsThePathAndReportsIt) {
  auto core = core_with(world.root() + "/gone.sqlite");
  wb_db_discovery(core, idle);
  EXPECT_EQ(wb_db_path(*core->wb), world.root() + "/gone.sqlite");
  EXPECT_EQ(core->db_problem.value, kWbDbNotFound);
  EXPECT_FALSE(fs::exists(settings_file));
  auto st = wb_status(*core);
  EXPECT_EQ(st.kind, "error");
  EXPECT_EQ(st.detail, kWbDbNotFound);
}

TEST_F(WbDiscovery, ProbeResultBecomesTheProblem) {
  fixture_at(standard, WbVariant::no_acceptance_column);
  // The file exists, so the problem can only come from the probe; a default Settings counts a
  // missing acceptance column as one.
  auto core = core_with(standard);
  wb_db_discovery(core, idle);
  EXPECT_EQ(core->db_problem.value, kWbDbNoMark);
  EXPECT_FALSE(core->wb->has_acceptance_column.load());
}

TEST_F(WbDiscovery, OnlyIdleOrErrorStatusIsReplaced) {
  fixture_at(standard);
  struct {
    const char* kind;
    bool replaced;
  } cases[] = {{"ready", true}, {"error", true}, {"searching", false}, {"printed", false}, {"notfound", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    auto core = core_with(standard);
    core->status.value["wb"] = make_cell_status(c.kind, "", "before", "");
    wb_db_discovery(core, idle);
    // The title tells who wrote the status: "before" is the one set above, "idle" the callback's.
    // So "ready" ends as "idle" while "printed" keeps "before".
    EXPECT_EQ(wb_status(*core).title, c.replaced ? "idle" : "before");
  }
}

}  // namespace
}  // namespace morvane
