// A fatal error of the Windows program, which has no console: the user is
// shown one error box with the program's words before the process ends.
// The box is recorded, not shown (a box nobody clicks would hold the test).
#include <gtest/gtest.h>

#include "core/product.h"
#include "platform/harness.h"
#include "platform/win32/harness/instance_hold.h"
#include "program_fixture.h"

namespace morvane::testing {
namespace {

class WindowsProgramFatal : public WindowsProgram {};

// A copy that hangs holds the single instance: the new launch cannot hand
// over, which ends it at its start.
TEST_F(WindowsProgramFatal, ALaunchThatCannotReachTheRunningCopyShowsOneBoxAndEnds) {
  auto hung = platform::win32::hold_instance(product::kIdentifier);
  ASSERT_TRUE(hung) << "another copy holds the instance";
  auto ended = platform::run_process(beside_this_program("morvane.exe"), {}, "");
  ASSERT_TRUE(ended) << ended.error().text();
  EXPECT_EQ(ended->exit_code, 101);

  const auto boxes = take_error_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].value("caption", ""), "Морвейн");
  const std::string text = boxes[0].value("text", "");
  EXPECT_TRUE(text.starts_with(
      "«Морвейн» не запустился: не удалось связаться с уже запущенной копией программы. Если она зависла, "
      "закройте её в диспетчере задач и запустите «Морвейн» снова.\n\n"
      "error while running the application: "))
      << text;
}

}  // namespace
}  // namespace morvane::testing
