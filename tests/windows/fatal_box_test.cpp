// A fatal error of the Windows program, which has no console: the user is
// shown one error box with the program's words before the process ends.
// The box is recorded, not shown (a box nobody clicks would hold the test).
#include <gtest/gtest.h>

#include <filesystem>

#include "core/data_dir.h"
#include "core/product.h"
#include "platform/harness.h"
#include "platform/win32/harness/instance_hold.h"
#include "program_fixture.h"

namespace morvane::testing {
namespace {

class WindowsProgramFatal : public WindowsProgram {
 protected:
  // Starts the program, which must end at its start with exit code 101 and
  // one error box of its own; the box's text, empty when that did not hold.
  std::string fatal_start_box() {
    auto ended = platform::run_process(beside_this_program("morvane.exe"), {}, "");
    if (!ended) {
      ADD_FAILURE() << ended.error().text();
      return "";
    }
    EXPECT_EQ(ended->exit_code, 101);
    const auto boxes = take_error_boxes();
    if (boxes.size() != 1) {
      ADD_FAILURE() << boxes.size() << " error boxes where one was expected";
      return "";
    }
    EXPECT_EQ(boxes[0].value("caption", ""), "Морвейн");
    return boxes[0].value("text", "");
  }
};

// A copy that hangs holds the single instance: the new launch cannot hand
// over, which ends it at its start.
TEST_F(WindowsProgramFatal, ALaunchThatCannotReachTheRunningCopyShowsOneBoxAndEnds) {
  auto hung = platform::win32::hold_instance(product::kIdentifier);
  ASSERT_TRUE(hung) << "another copy holds the instance";
  const std::string text = fatal_start_box();
  EXPECT_TRUE(text.starts_with(
      "«Морвейн» не запустился: не удалось связаться с уже запущенной копией программы. Если она зависла, "
      "закройте её в диспетчере задач и запустите «Морвейн» снова.\n\n"
      "error while running the application: "))
      << text;
}

// A file where the data folder should be (a profile restored badly): the
// program could keep no setting and no row, so it does not run as if it
// could; the box names the folder.
TEST_F(WindowsProgramFatal, AFileWhereTheDataFolderShouldBeShowsOneBoxNamingTheFolder) {
  std::filesystem::remove_all(utf8_path(world_.data_dir()));
  spit(world_.data_dir(), "not a folder");
  const std::string text = fatal_start_box();
  // The program names the folder as it builds it, from %APPDATA%.
  EXPECT_TRUE(text.starts_with("«Морвейн» не запустился: папка данных " + app_data_dir() + " недоступна ("))
      << text;
  EXPECT_NE(text.find("не может хранить ни настройки, ни историю печати"), std::string::npos) << text;
  EXPECT_EQ(slurp(world_.data_dir()), "not a folder");
}

}  // namespace
}  // namespace morvane::testing
