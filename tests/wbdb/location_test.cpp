// Where the WB database is looked for: the roots, the standard place and the
// bounded breadth-first search, on real folders of a private test world.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/env.h"
#include "platform/harness.h"
#include "support/test_world.h"
#include "wbdb/wb_database.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::spit;
using testing::TestWorld;

class WbLocation : public ::testing::Test {
 protected:
  TestWorld world{false};

  std::string standard(const std::string& root) {
    return root + "/com.example/wb_point_desktop/wb_point_db.sqlite";
  }
  // Creates `count` empty folders directly below `parent`.
  void folders(const std::string& parent, int count) {
    for (int i = 0; i < count; ++i) fs::create_directories(parent + "/d" + std::to_string(i));
  }
};

TEST_F(WbLocation, RootsSkipUnsetAndEmptyVariables) {
  EXPECT_EQ(wb_db_roots(), (std::vector<std::string>{world.appdata(), world.localappdata()}));
  platform::env_set("APPDATA", "");
  EXPECT_EQ(wb_db_roots(), (std::vector<std::string>{world.localappdata()}));
  platform::env_unset("LOCALAPPDATA");
  EXPECT_TRUE(wb_db_roots().empty());
  EXPECT_FALSE(locate_wb_db());
  EXPECT_FALSE(search_wb_db());
}

TEST_F(WbLocation, RootsSkipValuesThatAreNotUnicode) {
  platform::env_set("APPDATA", "\xFF\xFE");
  EXPECT_EQ(wb_db_roots(), (std::vector<std::string>{world.localappdata()}));
}

TEST_F(WbLocation, StandardPlaceFirstRootFirst) {
  spit(standard(world.localappdata()), "x");
  auto found = locate_wb_db();
  ASSERT_TRUE(found);
  EXPECT_TRUE(fs::equivalent(*found, standard(world.localappdata())));

  spit(standard(world.appdata()), "x");
  EXPECT_TRUE(fs::equivalent(*locate_wb_db(), standard(world.appdata())));
}

TEST_F(WbLocation, StandardPlaceMustBeAFile) {
  fs::create_directories(standard(world.appdata()));
  EXPECT_FALSE(locate_wb_db());
  // A link to a real file counts: its attributes are read through the link.
  if (auto why = platform::links_unavailable()) GTEST_SKIP() << *why;
  spit(world.root() + "/real.sqlite", "x");
  fs::create_directories(fs::path(standard(world.localappdata())).parent_path());
  ASSERT_TRUE(platform::make_link(world.root() + "/real.sqlite", standard(world.localappdata()), false));
  EXPECT_TRUE(locate_wb_db());
  fs::remove(world.root() + "/real.sqlite");  // now a dangling link
  EXPECT_FALSE(locate_wb_db());
}

TEST_F(WbLocation, SearchFindsTheNameInAnyAsciiCase) {
  spit(world.appdata() + "/Vendor/WB_POINT_DB.SQLITE", "x");
  auto found = search_wb_db();
  ASSERT_TRUE(found);
  EXPECT_EQ(fs::path(*found).filename(), "WB_POINT_DB.SQLITE");
  EXPECT_TRUE(fs::equivalent(*found, world.appdata() + "/Vendor/WB_POINT_DB.SQLITE"));
}

TEST_F(WbLocation, SearchFoldsOnlyAsciiLetters) {
  // A Cyrillic "о" in place of the Latin one is another name.
  spit(world.appdata() + "/wb_p\xD0\xBEint_db.sqlite", "x");
  EXPECT_FALSE(search_wb_db());
}

TEST_F(WbLocation, SearchReachesThreeLevelsAndNoFurther) {
  spit(world.appdata() + "/a/b/c/wb_point_db.sqlite", "x");  // level 4
  EXPECT_FALSE(search_wb_db());
  spit(world.localappdata() + "/a/b/wb_point_db.sqlite", "x");  // level 3
  auto found = search_wb_db();
  ASSERT_TRUE(found);
  EXPECT_TRUE(fs::equivalent(*found, world.localappdata() + "/a/b/wb_point_db.sqlite"));
}

TEST_F(WbLocation, SearchFindsTheStandardPlace) {
  spit(standard(world.localappdata()), "x");
  ASSERT_TRUE(search_wb_db());
}

TEST_F(WbLocation, FolderOfThatNameIsEnteredNotMatched) {
  fs::create_directories(world.appdata() + "/wb_point_db.sqlite");
  spit(world.appdata() + "/wb_point_db.sqlite/x/wb_point_db.sqlite", "x");
  auto found = search_wb_db();
  ASSERT_TRUE(found);
  EXPECT_TRUE(fs::equivalent(*found, world.appdata() + "/wb_point_db.sqlite/x/wb_point_db.sqlite"));
}

TEST_F(WbLocation, LinksAreNeitherEnteredNorMatched) {
  if (auto why = platform::links_unavailable()) GTEST_SKIP() << *why;
  std::string outside = world.root() + "/outside";
  spit(outside + "/wb_point_db.sqlite", "x");
  ASSERT_TRUE(platform::make_link(outside, world.appdata() + "/linked", true));
  ASSERT_TRUE(platform::make_link(outside + "/wb_point_db.sqlite", world.localappdata() + "/wb_point_db.sqlite", false));
  EXPECT_FALSE(search_wb_db());
}

TEST_F(WbLocation, BreadthFirstAcrossLevels) {
  spit(world.appdata() + "/a/b/wb_point_db.sqlite", "x");  // level 3, listed first in its level
  spit(world.appdata() + "/z/wb_point_db.sqlite", "x");    // level 2
  auto found = search_wb_db();
  ASSERT_TRUE(found);
  EXPECT_TRUE(fs::equivalent(*found, world.appdata() + "/z/wb_point_db.sqlite"));
}

TEST_F(WbLocation, FolderLimitSpansBothRoots) {
  spit(world.localappdata() + "/wb_point_db.sqlite", "x");
  // APPDATA itself plus 3998 folders below it: 3999 listed, LOCALAPPDATA is next.
  folders(world.appdata(), 3998);
  EXPECT_TRUE(search_wb_db());
  // One more makes 4000 listed folders under APPDATA: the search ends there.
  fs::create_directories(world.appdata() + "/last");
  EXPECT_FALSE(search_wb_db());
}

}  // namespace
}  // namespace morvane
