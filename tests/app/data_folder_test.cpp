// A data folder that cannot hold the program's files: a file where the
// folder should be, or a folder this user may not write (a profile restored
// badly). With the user's settings read from it the program runs as set up,
// saving nothing, and says why once; without them it could never be set up,
// so it ends with the fatal box naming the folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/startup_data_dir.h"
#include "core/data_dir.h"
#include "core/settings.h"
#include "platform/fs_faults.h"
#include "platform/harness.h"
#include "support/program.h"
#include "support/test_world.h"

namespace morvane {
namespace {

using testing::slurp;
using testing::spit;

// Every file the program would make in `dir`: settings.json itself stays readable.
std::function<bool(std::string_view)> new_files_in(const std::string& dir) {
  return [dir](std::string_view path) {
    return path.starts_with(dir) && platform::path_file_name(path) != "settings.json";
  };
}

TEST(DataFolder, AWritableFolderIsMadeAndLeftAsItWas) {
  testing::TestWorld world(false);
  EXPECT_EQ(data_dir_unusable(world.data_dir()), std::nullopt);
  ASSERT_TRUE(std::filesystem::is_directory(world.data_dir()));
  EXPECT_TRUE(std::filesystem::is_empty(world.data_dir()));
  LoadedSettings loaded;
  EXPECT_EQ(data_dir_notice_at_start(world.data_dir(), loaded), "");
  EXPECT_TRUE(loaded.may_save);
}

TEST(DataFolder, AFolderThatRefusesWritesKeepsTheReadSettingsAndNamesTheFolderOnce) {
  testing::TestWorld world(false);
  const std::string dir = app_data_dir();
  Settings mine;
  mine.printer = "Zebra";
  mine.extra["v2_defaults"] = true;
  spit(dir + "/settings.json", settings_file_text(mine));
  platform::FsFaults faults;
  faults.inject(platform::FsCall::create, platform::FsFault::access_denied, new_files_in(dir));
  LoadedSettings loaded = load_settings_at_start(dir);
  ASSERT_EQ(loaded.notice, "");
  const std::string denied = platform::fs_fault_error(platform::FsFault::access_denied).text();
  EXPECT_EQ(data_dir_notice_at_start(dir, loaded),
            "Изменения не сохраняются: папка данных " + dir + " недоступна (" + denied +
                "). Печать идёт с прежними настройками, история печати — временная до перезапуска. Проверьте права "
                "на папку и перезапустите программу");
  EXPECT_FALSE(loaded.may_save);
  EXPECT_EQ(loaded.settings.printer, "Zebra");
  // A save the user asks for all the same is refused in the program's words.
  auto saved = save_settings_file(loaded.settings);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), std::string(kSettingsSaveFailed) + denied);
  EXPECT_EQ(slurp(dir + "/settings.json"), settings_file_text(mine));
}

// The real program, whose data folder's place holds a file: it could keep
// no setting and no row, so it does not run as if it could.
TEST(DataFolder, AFileWhereTheFolderShouldBeEndsTheStartWithTheBoxNamingIt) {
  testing::TestWorld world;
  spit(world.data_dir(), "not a folder");
  auto r = platform::run_process(testing::program_path(), {"--autostart"}, "");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->exit_code, 101);
  std::vector<nlohmann::json> boxes;
  for (auto& action : testing::read_actions(world.platform_dir()))
    if (action.value("action", "") == "error_box") boxes.push_back(action);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].value("caption", ""), "Морвейн");
  const std::string text = boxes[0].value("text", "");
  EXPECT_TRUE(text.starts_with("«Морвейн» не запустился: папка данных " + app_data_dir() + " недоступна ("))
      << text;
  EXPECT_NE(text.find("не может хранить ни настройки, ни историю печати"), std::string::npos) << text;
  EXPECT_EQ(slurp(world.data_dir()), "not a folder");
}

}  // namespace
}  // namespace morvane
