// Files that another program holds, against real Win32 (under wine in CI):
// a program of the tests' own (platform_helper hold) opens the file with
// share mode 0 or with FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
// and keeps it for 2 s, as an antivirus or a sync client does for a moment.
// Each call of the file layer must then succeed once the holder lets go, or
// at once where Windows lets it through a holder's share mode.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/fs.h"
#include "platform/win32/harness/wine.h"
#include "support/case_name.h"
#include "support/file_holder.h"
#include "support/test_world.h"
#include "support/wait_limits.h"

namespace morvane::platform {
namespace {

using namespace std::chrono_literals;

constexpr auto kHold = 2000ms;

struct HeldCase {
  const char* name;
  HoldShare share;
  // The call on the held file "a" in the folder (files "a" and "new" exist).
  std::function<OsResult<void>(const std::string& dir)> run;
  // Where "a" holds these bytes afterwards ("" for gone).
  const char* after;
  // Whether Windows refuses the call while the file is held (so it succeeds
  // only once the holder lets go), and whether wine does.
  bool windows_waits;
  bool wine_waits;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class Win32HeldFile : public ::testing::TestWithParam<HeldCase> {
 protected:
  void SetUp() override {
    auto dir = create_private_temp_dir("morvane-held-");
    ASSERT_TRUE(dir) << dir.error().text();
    root = *dir;
    ASSERT_TRUE(write_file(path_join(root, "a"), "old"));
    ASSERT_TRUE(write_file(path_join(root, "new"), "new"));
  }
  std::string root;
};

TEST_P(Win32HeldFile, SucceedsOnceTheHolderLetsGo) {
  auto holder = morvane::testing::hold_elsewhere(path_join(root, "a"), GetParam().share, kHold);
  ASSERT_TRUE(holder);
  const auto start = std::chrono::steady_clock::now();
  auto r = GetParam().run(root);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(holder->wait_for(testing::wait_limit(30s)), 0);
  auto after = read_file(path_join(root, "a"));
  if (*GetParam().after) {
    EXPECT_EQ(after.value_or("?"), GetParam().after);
  } else {
    EXPECT_TRUE(!after && after.error().not_found) << (after ? "still there: " + *after : after.error().text());
  }
  const bool waited = took >= 1s;  // the holder let go 2 s after it opened the file
  const bool expected = win32::running_under_wine() ? GetParam().wine_waits : GetParam().windows_waits;
  EXPECT_EQ(waited, expected) << "took "
                              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// A file removed while another process holds it open with FILE_SHARE_DELETE
// is gone for its readers on Windows: its name at once (Windows 10 1903 and
// later delete with POSIX semantics), or after the layer's wait for the
// pending delete on older systems. Wine keeps the name, readable, until the
// holder lets go.
TEST(Win32HeldFileRemoved, IsGoneForReadersWhileStillHeld) {
  auto dir = create_private_temp_dir("morvane-held-");
  ASSERT_TRUE(dir) << dir.error().text();
  const std::string a = path_join(*dir, "a");
  ASSERT_TRUE(write_file(a, "old"));
  auto holder = morvane::testing::hold_elsewhere(a, HoldShare::everything, kHold);
  ASSERT_TRUE(holder);
  ASSERT_TRUE(remove_file(a));
  auto read = read_file(a);
  if (win32::running_under_wine()) {
    EXPECT_EQ(read.value_or("?"), "old");
  } else {
    EXPECT_TRUE(!read && read.error().not_found) << (read ? "still there: " + *read : read.error().text());
  }
  EXPECT_EQ(holder->wait_for(testing::wait_limit(30s)), 0);
  EXPECT_TRUE(read_file(a).error().not_found);
}

OsResult<void> read_it(const std::string& dir) {
  auto text = read_file(path_join(dir, "a"));
  if (!text) return std::unexpected(text.error());
  if (*text != "old") return std::unexpected(os_error_of(13));  // ERROR_INVALID_DATA
  return {};
}

OsResult<void> write_it(const std::string& dir) { return write_file_durable(path_join(dir, "a"), "written"); }

OsResult<void> replace_it(const std::string& dir) {
  return move_replace_durable(path_join(dir, "new"), path_join(dir, "a"));
}

OsResult<void> remove_it(const std::string& dir) { return remove_file(path_join(dir, "a")); }

INSTANTIATE_TEST_SUITE_P(
    Calls, Win32HeldFile,
    ::testing::Values(HeldCase{"ReadSharingNothing", HoldShare::nothing, read_it, "old", true, true},
                      HeldCase{"ReadSharingEverything", HoldShare::everything, read_it, "old", false, false},
                      HeldCase{"WriteSharingNothing", HoldShare::nothing, write_it, "written", true, true},
                      HeldCase{"WriteSharingEverything", HoldShare::everything, write_it, "written", false, false},
                      HeldCase{"ReplaceSharingNothing", HoldShare::nothing, replace_it, "new", true, true},
                      // Windows refuses to replace a file that another process
                      // has open, whatever its share mode (ERROR_ACCESS_DENIED); so does wine.
                      HeldCase{"ReplaceSharingEverything", HoldShare::everything, replace_it, "new", true, true},
                      HeldCase{"RemoveSharingNothing", HoldShare::nothing, remove_it, "", true, true},
                      // A delete of a file open with FILE_SHARE_DELETE succeeds at once.
                      HeldCase{"RemoveSharingEverything", HoldShare::everything, remove_it, "", false, false}),
    morvane::testing::CaseName());

}  // namespace
}  // namespace morvane::platform
