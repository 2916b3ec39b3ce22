/*
 * Runs the file layer, the path helpers and the environment calls against the real system, with no
 * planned faults. The file tests work in a folder inside a test world of their own; they mostly
 * prepare and inspect files with the test helpers, so the layer is checked from outside. The path
 * cases without a folder compare strings only. Two tests change state of the whole process, the
 * current folder and an environment variable, so they must not run beside others in the same
 * process.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/harness.h"
#include "support/case_name.h"
#include "support/program.h"
#include "support/test_world.h"

namespace morvane::platform {
namespace {

using morvane::testing::slurp;
using morvane::testing::spit;

class Files : public ::testing::Test {
 protected:
  morvane::testing::TestWorld world{false};
  // Takes its value from world, which therefore has to be declared first.
  std::string d = world.root() + "/f";
  void SetUp() override { std::filesystem::create_directories(d); }
};

TEST_F(Files, RenameNoReplaceRefusesAnExistingTarget) {
  spit(d + "/a", "A");
  spit(d + "/b", "B");
  auto r = rename_no_replace(d + "/a", d + "/b");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text().find("(os error "), std::string::npos);
  EXPECT_EQ(slurp(d + "/a"), "A");
  EXPECT_EQ(slurp(d + "/b"), "B");
  // The same source now moves to a free name, which shows that the refusal came from the target
  // alone.
  ASSERT_TRUE(rename_no_replace(d + "/a", d + "/c"));
  EXPECT_EQ(slurp(d + "/c"), "A");
  EXPECT_FALSE(std::filesystem::exists(d + "/a"));
}

TEST_F(Files, MoveReplaceDurableReplacesInOneStep) {
  spit(d + "/new", "new");
  spit(d + "/target", "old");
  ASSERT_TRUE(move_replace_durable(d + "/new", d + "/target"));
  EXPECT_EQ(slurp(d + "/target"), "new");
  EXPECT_FALSE(std::filesystem::exists(d + "/new"));
}

TEST_F(Files, BackslashIsASeparatorAndErrorsTellNotFound) {
  ASSERT_TRUE(create_dirs(d + "\\x\\y"));
  ASSERT_TRUE(write_file(d + "\\x\\y\\z.txt", "1"));
  // Read back with forward slashes: on posix a backslash is an ordinary character of a name, so
  // this file is found only if the layer turned the backslashes into folders.
  EXPECT_EQ(slurp(d + "/x/y/z.txt"), "1");
  auto missing = read_file(d + "/nope");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().not_found);
  // The system's own text of its own number.
  EXPECT_EQ(missing.error().text(), os_error_of(missing.error().code).text());
  auto a = file_attributes(d + "/nope");
  ASSERT_FALSE(a);
  EXPECT_TRUE(a.error().not_found);
}

TEST_F(Files, AttributesCarryTheLastWriteTime) {
  // The wall clock around the write, widened by the coarsest file time
  // resolution (FAT's 2 s); a time never filled in is 1601.
  constexpr std::int64_t kSlack = 2 * 10'000'000LL;
  // File times count units of 100 ns, so the slack of 20,000,000 is 2 s on either side.
  const auto before = static_cast<std::int64_t>(filetime_now());
  spit(d + "/timed", "x");
  const auto after = static_cast<std::int64_t>(filetime_now());
  for (auto a : {file_attributes(d + "/timed"), file_attributes_followed(d + "/timed")}) {
    ASSERT_TRUE(a) << a.error().text();
    EXPECT_GE(a->last_write, before - kSlack);
    EXPECT_LE(a->last_write, after + kSlack);
  }
}

TEST_F(Files, CopyReplacesAndListingSeesLinks) {
  spit(d + "/src", "data");
  // Longer than the new content, so a copy that failed to cut the old file short would leave a
  // tail.
  spit(d + "/dst", "older and longer");
  ASSERT_TRUE(copy_file(d + "/src", d + "/dst"));
  EXPECT_EQ(slurp(d + "/dst"), "data");
  // Stands after the copy checks, so those still run where links can't be made.
  if (auto why = links_unavailable()) GTEST_SKIP() << *why;
  // The link points to the very folder it lies in. The listing must describe the link itself,
  // hence a link and not a directory, although its target is one.
  ASSERT_TRUE(make_link(d, d + "/link", true));
  auto entries = list_dir(d);
  ASSERT_TRUE(entries);
  bool saw_link = false;
  for (const auto& e : *entries)
    if (e.name == "link") saw_link = e.is_link && !e.is_directory;
  EXPECT_TRUE(saw_link);
}

struct PathCase {
  const char* name;
  const char* path;
  const char* ext;
  const char* expected;
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << "\"" << c.path << "\" with \"" << c.ext << "\" -> \"" << c.expected << "\"";
}

class PathExtension : public ::testing::TestWithParam<PathCase> {};

// The extension is given without its dot, and only what follows the last dot of the file name is
// replaced. In "a.b/file" the only dot belongs to the folder, so ".tmp" is added at the end.
TEST_P(PathExtension, ReplacesOnlyTheFileNamesExtension) {
  EXPECT_EQ(path_with_extension(GetParam().path, GetParam().ext), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathExtension,
    ::testing::Values(PathCase{"ReplacesTheExtension", "a/settings.json", "tmp", "a/settings.tmp"},
                      PathCase{"NewExtensionWithDots", "a/stats.sqlite", "corrupt-1.sqlite", "a/stats.corrupt-1.sqlite"},
                      PathCase{"DotInFolderNameIsNoExtension", "a.b/file", "tmp", "a.b/file.tmp"},
                      PathCase{"BackslashSeparatesFolders", "c:\\x.y\\name.json", "tmp", "c:\\x.y\\name.tmp"}),
    morvane::testing::CaseName());

TEST_F(Files, RelativePathsBecomeAbsoluteAgainstTheCurrentFolder) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(d);
  // Asked of the layer after the change instead of reusing d, since the system may spell the same
  // folder differently.
  const std::string cwd = current_dir();
  struct Case {
    const char* path;
    std::string expected;
  };
  // Windows gives the system's full path (GetFullPathNameW): every separator
  // "\\", and a rooted path on the current folder's drive.
  const std::string drive = cwd.substr(0, 2);
  const Case windows[] = {{"/already/absolute", drive + "\\already\\absolute"},
                          {"./tarvik_tools/morvane", cwd + "\\tarvik_tools\\morvane"},
                          {".\\tarvik_tools\\morvane", cwd + "\\tarvik_tools\\morvane"},
                          {"Desktop/ozon-extension", cwd + "\\Desktop\\ozon-extension"},
                          {".", cwd},
                          {"", cwd}};
  // Here only a leading ".\" is taken off; the backslash further inside the path stays as it is.
  const Case posix[] = {{"/already/absolute", "/already/absolute"},
                        {"./tarvik_tools/morvane", cwd + "/tarvik_tools/morvane"},
                        {".\\tarvik_tools\\morvane", cwd + "/tarvik_tools\\morvane"},
                        {"Desktop/ozon-extension", cwd + "/Desktop/ozon-extension"},
                        {".", cwd},
                        {"", cwd}};
  // Both tables need the same number of rows: only then is the result of the choice still an array
  // that the loop can walk.
  for (const auto& c : kPathSeparator == '\\' ? windows : posix)
    EXPECT_EQ(absolute_path(c.path), c.expected) << c.path;
  // The checks above are EXPECTs, which don't leave the test, so a wrong path still gets the old
  // folder back for later tests.
  std::filesystem::current_path(previous);
}

TEST(Executable, PathIsTheRunningProgramsFile) {
  auto exe = executable_path();
  ASSERT_TRUE(exe);
  // The expected path is canonical, so the layer has to give the file's real path, with links
  // resolved.
  EXPECT_EQ(*exe, std::filesystem::canonical(morvane::testing::built_program("test_platform")).string());
}

TEST(Env, TellsUnsetInvalidAndValueApart) {
  env_unset("MORVANE_TEST_VAR");
  EXPECT_EQ(env_lookup("MORVANE_TEST_VAR").state, EnvState::unset);
  // Not valid UTF-8: 0xc3 opens a two-byte sequence, but 0x28 is no continuation byte.
  env_set("MORVANE_TEST_VAR", "\xc3\x28");
  EXPECT_EQ(env_lookup("MORVANE_TEST_VAR").state, EnvState::not_unicode);
  env_set("MORVANE_TEST_VAR", "Морвейн");
  EXPECT_EQ(env_lookup("MORVANE_TEST_VAR").value, "Морвейн");
  env_set("MORVANE_TEST_VAR", "");
  // A variable set to nothing may count as set or as unset, depending on the caller: env_lookup
  // reports a value, env_nonempty says no.
  EXPECT_EQ(env_lookup("MORVANE_TEST_VAR").state, EnvState::value);
  EXPECT_FALSE(env_nonempty("MORVANE_TEST_VAR"));
}

}  // namespace
}  // namespace morvane::platform
