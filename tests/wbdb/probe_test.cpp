// Opening the WB database read-only through its URI and probing what it can
// answer, on fixture files of every variant.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "support/test_world.h"
#include "fixtures/wb_fixture.h"
#include "platform/fs.h"
#include "wbdb/wb_database.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::TestWorld;
using testing::WbFixture;
using testing::WbVariant;

// Builds SQLite URIs from file paths, opens fixture databases through them and probes what the
// files can answer. wb_db_uri is tested on plain text; the other tests mostly write a file with
// WbProbe::write and then call open_wb_db for a connection or probe_wb_db for a problem text. The
// probe takes its path from wb and, for a readable database, leaves what it learned in the two
// column flags there, so a test that changes path must hand it to wb as well. An empty text means
// that the probe found no problem.
TEST(WbUri, EscapesWhatWouldChangeTheUri) {
  struct {
    const char* path;
    const char* uri;
  } cases[] = {
      {"C:\\Data\\wb_point_db.sqlite", "file:/C:/Data/wb_point_db.sqlite?immutable=1"},
      {"C:\\a%b#c.sqlite", "file:/C:/a%25b%23c.sqlite?immutable=1"},
      {"/tmp/x?mode=rwc&immutable=0", "file:/tmp/x%3fmode=rwc&immutable=0?immutable=1"},
      {"/tmp/%3f", "file:/tmp/%253f?immutable=1"},
      {"\\\\server\\share\\db", "file:////server/share/db?immutable=1"},  // an empty authority
      {"//server/share/db", "file:////server/share/db?immutable=1"},
      {"rel/db", "file:rel/db?immutable=1"},
      {"rel\\sub\\db", "file:rel/sub/db?immutable=1"},
      {"d:\\x.sqlite", "file:/d:/x.sqlite?immutable=1"},
      {"/tmp/\xFF.db", "file:/tmp/\xEF\xBF\xBD.db?immutable=1"},
  };
  // Traced on the second row: backslashes become slashes, a slash goes before the drive letter,
  // "%" becomes "%25" and "#" becomes "%23", giving "file:/C:/a%25b%23c.sqlite". An escaped "?"
  // keeps text in the name from being read as parameters, after which "&" needs no escape. The
  // invalid byte FF becomes U+FFFD, written EF BF BD.
  for (const auto& c : cases) EXPECT_EQ(wb_db_uri(c.path), c.uri);
}

class WbProbe : public ::testing::Test {
 protected:
  TestWorld world{false};
  std::string path = world.root() + "/wb_point_db.sqlite";
  std::shared_ptr<WbDatabase> wb = make_wb_database(Settings{}, path);

  void write(WbVariant v) {
    WbFixture f;
    f.variant = v;
    f.goods.push_back({.item_uid = std::string("U1"), .cell = std::int64_t{5}});
    ASSERT_EQ(testing::write_wb_fixture(path, f), "");
  }
};

TEST_F(WbProbe, OpensPathsWithUriCharacters) {
  // Windows allows no "?" in a name: there an escaped "?" in the name stands
  // for it, which an unescaped "%" would turn into one.
  const char* name = platform::kPathSeparator == '\\' ? "a%b#c%3fd &x=1.sqlite" : "a%b#c?d &x=1.sqlite";
  // write() uses the member path, but wb was built with the old one, hence set_wb_db_path further
  // down.
  path = platform::path_join(world.root(), name);
  write(WbVariant::full);
  auto db = open_wb_db(path);
  ASSERT_TRUE(db) << db.error();
  set_wb_db_path(*wb, path);
  EXPECT_EQ(probe_wb_db(*wb), "");
}

// A path that begins with two separators names a network share on Windows;
// here it is the same file as with one, which shows SQLite reading the
// path of such a URI whole.
TEST_F(WbProbe, OpensPathsThatBeginWithTwoSeparators) {
  if (platform::kPathSeparator == '\\') GTEST_SKIP() << "on Windows this needs a network share (wine serves none)";
  write(WbVariant::full);
  auto db = open_wb_db("/" + path);
  ASSERT_TRUE(db) << db.error();
  // SQLite may open a connection without reading the file, so a query is needed to show that the
  // right database was reached.
  EXPECT_EQ(sqlite3_exec(db->get(), "select count(*) from goods_in_pick_point", nullptr, nullptr, nullptr), SQLITE_OK);
}

TEST_F(WbProbe, RelativePathIsResolvedFromTheCurrentFolder) {
  write(WbVariant::full);
  const auto before = fs::current_path();
  fs::current_path(world.root());
  auto db = open_wb_db("wb_point_db.sqlite");
  // The current folder belongs to the whole process; restoring it before the assertion keeps a
  // failure from leaking into later tests.
  fs::current_path(before);
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(sqlite3_exec(db->get(), "select count(*) from goods_in_pick_point", nullptr, nullptr, nullptr), SQLITE_OK);
}

TEST_F(WbProbe, ConnectionIsReadOnly) {
  write(WbVariant::full);
  auto db = open_wb_db(path);
  ASSERT_TRUE(db);
  EXPECT_NE(sqlite3_exec(db->get(), "delete from goods_in_pick_point", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_db_readonly(db->get(), "main"), 1);
}

TEST_F(WbProbe, MissingFileFolderOrNoPath) {
  EXPECT_EQ(probe_wb_db(*wb), kWbDbNotFound);
  // A folder now exists under that name, so mere existence of the path is not enough.
  fs::create_directory(path);
  EXPECT_EQ(probe_wb_db(*wb), kWbDbNotFound);
  set_wb_db_path(*wb, std::nullopt);
  EXPECT_EQ(probe_wb_db(*wb), kWbDbNotFound);
}

TEST_F(WbProbe, VariantsGiveTheirProblemAndFlags) {
  struct {
    WbVariant variant;
    bool acceptance_only;
    const char* problem;
    bool mark;
    bool status;
  } cases[] = {
      {WbVariant::full, true, "", true, true},
      {WbVariant::empty_goods, true, "", true, true},
      {WbVariant::no_sign_table, true, "", true, true},
      {WbVariant::no_status_columns, true, "", true, false},
      {WbVariant::no_acceptance_column, true, kWbDbNoMark, false, true},
      {WbVariant::no_acceptance_column, false, "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.variant));
    write(c.variant);
    wb->acceptance_only = c.acceptance_only;
    // Both flags start as the opposite of what is expected, so a match proves that the probe wrote
    // them. The last two rows differ in acceptance_only, which changes the problem but not the
    // flags.
    wb->has_acceptance_column = !c.mark;
    wb->has_status_columns = !c.status;
    EXPECT_EQ(probe_wb_db(*wb), c.problem);
    EXPECT_EQ(wb->has_acceptance_column.load(), c.mark);
    EXPECT_EQ(wb->has_status_columns.load(), c.status);
  }
}

TEST_F(WbProbe, UnreadableFilesKeepTheFlags) {
  for (WbVariant v : {WbVariant::not_sqlite, WbVariant::no_goods_table}) {
    SCOPED_TRACE(static_cast<int>(v));
    write(v);
    wb->has_acceptance_column = false;
    wb->has_status_columns = false;
    std::string problem = probe_wb_db(*wb);
    EXPECT_EQ(problem.rfind("База WB не читается: ", 0), 0u) << problem;
    EXPECT_GT(problem.size(), std::string("База WB не читается: ").size());
    EXPECT_FALSE(wb->has_acceptance_column.load());
    EXPECT_FALSE(wb->has_status_columns.load());
  }
  write(WbVariant::not_sqlite);
  // The tail is SQLite's own message, so this check depends on its wording.
  EXPECT_EQ(probe_wb_db(*wb), "База WB не читается: file is not a database");
  write(WbVariant::no_goods_table);
  EXPECT_EQ(probe_wb_db(*wb), "База WB не читается: no such table: goods_in_pick_point");
}

TEST_F(WbProbe, ProbeLeavesTheFileAsItWas) {
  write(WbVariant::full);
  auto before = testing::slurp(path);
  EXPECT_EQ(probe_wb_db(*wb), "");
  EXPECT_EQ(testing::slurp(path), before);
  // With immutable=1 SQLite takes no locks and has no use for side files, so none may appear next
  // to the database.
  EXPECT_FALSE(fs::exists(path + "-journal"));
  EXPECT_FALSE(fs::exists(path + "-wal"));
}

}  // namespace
}  // namespace morvane
