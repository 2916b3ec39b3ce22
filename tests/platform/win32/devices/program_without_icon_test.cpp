// A program file without the icon resource (the tests' helper program, which
// carries no resources) still starts, and has no default window icon.
#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/harness.h"

namespace morvane::platform {
namespace {

TEST(Win32AppIcon, AProgramFileWithoutTheResourceHasNone) {
  auto exe = executable_path();
  ASSERT_TRUE(exe);
  auto r = run_process(path_join(path_parent(*exe), "platform_helper.exe"), {"app-icon"}, "");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->out, "none");
}

}  // namespace
}  // namespace morvane::platform
