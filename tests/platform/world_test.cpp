// Where the platform folder lies when a test or a person does not say: the
// place each system keeps a user's local state in.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/harness.h"
#include "platform/world.h"
#include "support/case_name.h"
#include "support/test_world.h"

namespace morvane::platform {
namespace {

const char* const kVariables[] = {"MORVANE_PLATFORM_DIR", "LOCALAPPDATA", "USERPROFILE", "XDG_STATE_HOME", "HOME"};

// Puts the variables back as they were.
class SavedEnvironment {
 public:
  SavedEnvironment() {
    for (const char* name : kVariables) saved_.push_back(env_lookup(name));
  }
  ~SavedEnvironment() {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i].state == EnvState::value)
        env_set(kVariables[i], saved_[i].value);
      else
        env_unset(kVariables[i]);
    }
  }
  SavedEnvironment(const SavedEnvironment&) = delete;
  SavedEnvironment& operator=(const SavedEnvironment&) = delete;

 private:
  std::vector<EnvValue> saved_;
};

// Each variable set to a folder below the test's root, or unset (null); the
// folder expected on each system, below the same root.
struct WorldCase {
  const char* name;
  const char* platform_dir;
  const char* local_app_data;
  const char* user_profile;
  const char* xdg_state_home;
  const char* home;
  const char* on_windows;
  const char* on_posix;
};

void PrintTo(const WorldCase& c, std::ostream* os) { *os << c.name; }

class WorldFolder : public ::testing::TestWithParam<WorldCase> {
 protected:
  SavedEnvironment saved;
  morvane::testing::TestWorld world{false};
};

TEST_P(WorldFolder, IsTheSystemsPlaceForLocalState) {
  const WorldCase& c = GetParam();
  const char* values[] = {c.platform_dir, c.local_app_data, c.user_profile, c.xdg_state_home, c.home};
  for (std::size_t i = 0; i < std::size(kVariables); ++i) {
    if (values[i])
      env_set(kVariables[i], world.root() + values[i]);
    else
      env_unset(kVariables[i]);
  }
  const bool windows = kPathSeparator == '\\';
  const std::string expected = world.root() + (windows ? c.on_windows : c.on_posix);
  EXPECT_EQ(world_dir(), expected);
  auto folder = file_attributes(expected);
  ASSERT_TRUE(folder) << folder.error().text();
  EXPECT_TRUE(folder->is_directory);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorldFolder,
    ::testing::Values(
        WorldCase{"PlatformDirWins", "/platform", "/local", "/profile", "/xdg", "/home", "/platform", "/platform"},
        WorldCase{"LocalStateFolder", nullptr, "/local", "/profile", "/xdg", "/home", "/local\\morvane",
                  "/xdg/morvane"},
        // A Windows user rarely has a HOME, and one that a tool set is not the profile.
        WorldCase{"ProfileWithoutLocalAppData", nullptr, nullptr, "/profile", nullptr, "/home",
                  "/profile\\AppData\\Local\\morvane", "/home/.local/state/morvane"}),
    morvane::testing::CaseName());

}  // namespace
}  // namespace morvane::platform
