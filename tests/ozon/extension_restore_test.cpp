// Restoring the extension to the Desktop: where the files come from, where
// the Desktop is, and how the tree is copied.
#include <gtest/gtest.h>

#include <filesystem>

#include "ozon/extension_package.h"
#include "ozon/extension_restore.h"
#include "platform/env.h"
#include "platform/harness.h"
#include "platform/sim/registry_sim.h"
#include "support/build_tree.h"
#include "support/program.h"
#include "support/test_world.h"

namespace morvane::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The system's refusal of a file copy onto or from a folder: EISDIR here,
// ERROR_ACCESS_DENIED from CopyFileW on Windows.
std::string folder_refusal_text() { return platform::os_error_of(platform::kPathSeparator == '\\' ? 5 : 21).text(); }

// Gives restore_extension two possible sources below the world's root, an installed folder and a
// fallback. Neither exists until a test fills it with make_extension, which writes a tag into each
// file, so the copy on the Desktop tells which source it came from. The recorded platform actions
// show whether a folder was opened for the user.
class ExtensionRestore : public ::testing::Test {
 protected:
  std::string installed() const { return world.root() + "/install"; }
  std::string fallback() const { return world.root() + "/source"; }
  // Where the copy goes, joined as the program joins it.
  std::string desktop_copy() const {
    return platform::path_join(platform::path_join(world.userprofile(), "Desktop"), "ozon-extension");
  }

  // A small extension folder: manifest, a script, a nested icon.
  void make_extension(const std::string& parent, const std::string& tag) {
    spit(parent + "/ozon-extension/manifest.json", "{\"from\":\"" + tag + "\"}");
    spit(parent + "/ozon-extension/background.js", "// " + tag);
    spit(parent + "/ozon-extension/icons/big/icon128.png", "png " + tag);
  }

  // Adds one value to the simulated registry by reading the whole of it, changing it and writing
  // it back, so other keys survive.
  void set_shell_folders_desktop(const std::string& path) {
    auto hive = platform::sim::registry_read_world();
    hive["keys"]["Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"]["Desktop"] = {
        {"type", "REG_SZ"}, {"data", path}};
    ASSERT_TRUE(platform::sim::registry_write_world(hive));
  }

  TestWorld world;
};

TEST_F(ExtensionRestore, CopiesTheInstalledFolderAndOpensTheCopy) {
  // Both sources are complete, so the tag in the copy shows that the installed one is preferred.
  make_extension(installed(), "installed");
  make_extension(fallback(), "fallback");
  auto r = ozon::restore_extension(installed(), fallback());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, desktop_copy());
  EXPECT_EQ(slurp(desktop_copy() + "/manifest.json"), R"({"from":"installed"})");
  EXPECT_EQ(slurp(desktop_copy() + "/icons/big/icon128.png"), "png installed");
  // Opening the folder is the last visible step, and the path is recorded in absolute form.
  EXPECT_TRUE(wait_for_action(world.platform_dir(),
                              {{"action", "open_folder"}, {"path", platform::absolute_path(desktop_copy())}}));
}

TEST_F(ExtensionRestore, TakesTheFallbackWhenTheInstalledFolderLacksTheManifest) {
  make_extension(installed(), "installed");
  // The script and the icon stay behind: it is the manifest alone that makes a folder count as a
  // source.
  fs::remove(installed() + "/ozon-extension/manifest.json");
  make_extension(fallback(), "fallback");
  // The first round offers an installed folder without a manifest, the second no installed folder
  // at all; both must end at the fallback.
  for (const std::optional<std::string>& resources : {std::optional<std::string>(installed()),
                                                      std::optional<std::string>()}) {
    auto r = ozon::restore_extension(resources, fallback());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(slurp(desktop_copy() + "/manifest.json"), R"({"from":"fallback"})");
  }
}

TEST_F(ExtensionRestore, WithoutAnyManifestNothingIsCopied) {
  make_extension(installed(), "installed");
  fs::remove(installed() + "/ozon-extension/manifest.json");
  // The fallback folder was never made, so neither source has a manifest. The error must come
  // before anything is written to the Desktop or opened.
  auto r = ozon::restore_extension(installed(), fallback());
  EXPECT_EQ(r, std::unexpected(std::string("Встроенные файлы расширения не найдены — переустановите программу")));
  EXPECT_FALSE(fs::exists(desktop_copy()));
  EXPECT_TRUE(read_actions(world.platform_dir()).empty());
}

TEST_F(ExtensionRestore, TheDesktopComesFromShellFoldersThenTheProfile) {
  make_extension(fallback(), "fallback");
  struct Case {
    const char* name;
    std::string shell_folders;  // "" = no value
    bool profile;
    std::string expected;       // relative ones below the world's root
  };
  // The space and the Cyrillic letters check that the path from the registry survives as UTF-8.
  const std::string elsewhere = world.root() + "/Elsewhere/Рабочий стол";
  // Order matters: the profile variable is not set again inside the loop, so the case without it
  // comes last.
  const Case cases[] = {
      {"shell folders", elsewhere, true, platform::path_join(elsewhere, "ozon-extension")},
      {"profile", "", true, desktop_copy()},
      {"relative", "", false, platform::path_join("Desktop", "ozon-extension")},
  };
  const auto previous = fs::current_path();
  // Without a registry value and a profile the Desktop is a relative path, so the working folder
  // decides where the copy lands. Moving to the world's root keeps it inside the test's own tree.
  fs::current_path(world.root());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the value set by an earlier case; removing a file that is not there is no error.
    fs::remove(platform::sim::registry_json_path());
    if (!c.shell_folders.empty()) set_shell_folders_desktop(c.shell_folders);
    if (!c.profile) platform::env_unset("USERPROFILE");
    auto r = ozon::restore_extension(std::nullopt, fallback());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, c.expected);
    EXPECT_EQ(slurp(platform::path_join(c.expected, "manifest.json")), R"({"from":"fallback"})");  // from the root
    // The folder opened for the user is named absolutely.
    const fs::path opened = utf8_path(read_actions(world.platform_dir()).back()["path"].get<std::string>());
    EXPECT_TRUE(opened.is_absolute()) << opened;
    // Joining an absolute path onto the root yields that absolute path, so one expression serves
    // all three cases. equivalent() compares the folders themselves, not the spelling of their
    // names.
    EXPECT_TRUE(fs::equivalent(opened, utf8_path(world.root()) / utf8_path(c.expected))) << opened;
  }
  fs::current_path(previous);
}

// Tries copy_dir_recursive by itself on two plain folders, without looking for a source or a
// Desktop.
class CopyTree : public ::testing::Test {
 protected:
  std::string from() const { return world.root() + "/from"; }
  std::string to() const { return world.root() + "/to"; }
  TestWorld world;
};

TEST_F(CopyTree, NestedFoldersReplacedFilesAndExtraFilesKept) {
  spit(from() + "/a.txt", "new a");
  spit(from() + "/sub/deeper/b.txt", "b");
  // A copy that made folders only when a file needed them would lose this one.
  fs::create_directories(from() + "/empty");
  // The old text is longer than the new one, so overwriting without cutting the file short would
  // leave a tail.
  spit(to() + "/a.txt", "old a, longer than the new one");
  spit(to() + "/extra.txt", "mine");
  ASSERT_TRUE(ozon::copy_dir_recursive(from(), to()));
  EXPECT_EQ(slurp(to() + "/a.txt"), "new a");
  EXPECT_EQ(slurp(to() + "/sub/deeper/b.txt"), "b");
  EXPECT_TRUE(fs::is_directory(to() + "/empty"));
  // The copy merges into the target: files that the source lacks are left alone.
  EXPECT_EQ(slurp(to() + "/extra.txt"), "mine");
}

TEST_F(CopyTree, LinksAreCopiedAsFilesAndNeverEntered) {
  // Some systems or accounts cannot create links, and then there is nothing to test.
  if (auto why = platform::links_unavailable()) GTEST_SKIP() << *why;
  spit(world.root() + "/outside/secret.txt", "outside");
  fs::create_directories(from());
  ASSERT_TRUE(platform::make_link(world.root() + "/outside/secret.txt", from() + "/linked.txt", false));
  ASSERT_TRUE(ozon::copy_dir_recursive(from(), to()));
  // The target gets a file of its own with the content the link pointed to, so it no longer
  // depends on the linked place.
  EXPECT_FALSE(fs::is_symlink(to() + "/linked.txt"));
  EXPECT_EQ(slurp(to() + "/linked.txt"), "outside");

  // A link to a folder goes to the file copy, which refuses a folder.
  ASSERT_TRUE(platform::make_link(world.root() + "/outside", from() + "/linked-folder", true));
  auto r = ozon::copy_dir_recursive(from(), to());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), folder_refusal_text());
  // Had the link been followed as a folder, the outside file would have been copied here.
  EXPECT_FALSE(fs::exists(to() + "/linked-folder"));
}

TEST_F(ExtensionRestore, ARefusedReplacementStopsTheCopyAndKeepsWhatCameBefore) {
  const std::string source = fallback() + "/ozon-extension";
  spit(source + "/manifest.json", "{}");
  for (const char* name : {"one.js", "two.js", "three.js", "four.js", "five.js"}) spit(source + "/" + name, name);
  // A folder where a file should go: the system refuses to replace it.
  fs::create_directories(desktop_copy() + "/three.js");
  // The refusal surfaces as an error with the program's own opening words followed by the system's
  // text.
  auto r = ozon::restore_extension(std::nullopt, fallback());
  EXPECT_EQ(r, std::unexpected("Не удалось скопировать расширение: " + folder_refusal_text())) << (r ? *r : r.error());
  EXPECT_TRUE(read_actions(world.platform_dir()).empty());  // nothing opened
  // What the listing gave before the refused entry was copied; nothing after it.
  auto listed = platform::list_dir(source);
  ASSERT_TRUE(listed);
  // Listing order is up to the system, so the test follows the listing itself. If it gave five.js,
  // three.js, one.js, then five.js must exist and one.js must not. The blocked name is skipped,
  // since its folder was there from the start.
  bool after = false;
  for (const auto& e : *listed) {
    if (e.name == "three.js") {
      after = true;
      continue;
    }
    EXPECT_EQ(fs::exists(desktop_copy() + "/" + e.name), !after) << e.name;
  }
}

TEST_F(ExtensionRestore, RestoringTwiceRefreshesTheCopy) {
  make_extension(fallback(), "first");
  ASSERT_TRUE(ozon::restore_extension(std::nullopt, fallback()));
  // The same source files are rewritten with a new tag while the first copy still lies on the
  // Desktop; an existing copy must not stop the second restore.
  make_extension(fallback(), "second");
  auto r = ozon::restore_extension(std::nullopt, fallback());
  ASSERT_EQ(r, desktop_copy());
  EXPECT_EQ(slurp(desktop_copy() + "/background.js"), "// second");
}

TEST_F(ExtensionRestore, TheBuildsFallbackHoldsTheRealExtension) {
  // This asks for the fallback the program itself would use, not the fixture's folder, and
  // compares its manifest with the embedded one byte for byte.
  auto source = ozon::extension_source(std::nullopt, ozon::extension_fallback_dir());
  ASSERT_TRUE(source);
  EXPECT_EQ(slurp(*source + "/manifest.json"), std::string(ozon::embedded_extension_manifest()));
}

// The program knows no folder of the machine that built it: without the
// variable that tests and scripts/run set, there is no fallback at all.
TEST_F(ExtensionRestore, NoFallbackUnlessTheVariableNamesOne) {
  platform::env_unset("MORVANE_EXTENSION_SOURCE");
  EXPECT_EQ(ozon::extension_fallback_dir(), "");
  // With no installed folder and no fallback, the search has to come back with nothing.
  EXPECT_FALSE(ozon::extension_source(std::nullopt, ozon::extension_fallback_dir()));
  // The environment belongs to the whole process, so the variable is set again for tests that run
  // later.
  platform::env_set("MORVANE_EXTENSION_SOURCE", source_dir());
}

}  // namespace
}  // namespace morvane::testing
