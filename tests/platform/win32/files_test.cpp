// The Win32 file layer against real Win32 (under wine in CI): replace in one
// step, no-replace renames, long paths, Cyrillic names, the system's codes
// in errors, and faults injected through the call table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/fs.h"
#include "platform/win32/sys_calls.h"
#include "platform/win32/harness/wine.h"
#include "support/test_world.h"

namespace morvane::platform {
namespace {

// Checks the file layer's results by reading back what is on disk, and its failures by the error
// they carry. Each test works in a temporary folder of its own, whose path SetUp keeps in `root`
// and `at` extends. The fault tests share this fixture and swap entries of the call table that
// `file_sys_calls` hands out. That table outlives a test, so a swapped entry has to be put back
// before the next one runs.
class Win32Files : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = create_private_temp_dir("morvane-files-");
    ASSERT_TRUE(dir) << dir.error().text();
    root = *dir;
  }
  // Runs even when an ASSERT has left the test early, so an injected fault can't leak into later
  // tests.
  void TearDown() override { win32::file_sys_calls().restore(); }
  std::string at(std::string_view name) const { return path_join(root, name); }
  std::string root;
};

TEST_F(Win32Files, MoveReplaceDurableReplacesAndRenameNoReplaceRefuses) {
  ASSERT_TRUE(write_file(at("new"), "new"));
  ASSERT_TRUE(write_file(at("old"), "old"));
  ASSERT_TRUE(write_file(at("other"), "other"));
  // "old" now holds "new", so the last check would read "other" if the refused rename had
  // overwritten it.
  ASSERT_TRUE(move_replace_durable(at("new"), at("old")));
  EXPECT_EQ(read_file(at("old")).value_or("?"), "new");
  EXPECT_TRUE(read_file(at("new")).error().not_found);
  auto refused = rename_no_replace(at("other"), at("old"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, 183) << refused.error().text();  // ERROR_ALREADY_EXISTS
  EXPECT_EQ(read_file(at("old")).value_or("?"), "new");
}

TEST_F(Win32Files, CyrillicNamesAndPathsPastMaxPathWork) {
  std::string deep = at("Папка");
  while (deep.size() < 300) deep = path_join(deep, "вложенная-папка");
  ASSERT_TRUE(create_dirs(deep)) << deep;
  const std::string file = path_join(deep, "настройки.json");
  ASSERT_TRUE(write_file_durable(file, "{}"));
  ASSERT_TRUE(append_file(file, "\n"));
  EXPECT_EQ(read_file(file).value_or("?"), "{}\n");
  auto entries = list_dir(deep);
  ASSERT_TRUE(entries) << entries.error().text();
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].name, "настройки.json");
  EXPECT_FALSE((*entries)[0].is_directory);
  ASSERT_TRUE(copy_file(file, at("копия")));
  // Three bytes are "{}" plus the appended "\n"; a line end widened to "\r\n" would make four.
  EXPECT_EQ(file_attributes(at("копия")).value().size, 3u);
  EXPECT_TRUE(file_attributes_followed(deep).value().is_directory);
}

TEST_F(Win32Files, ErrorsCarryTheSystemsTextAndTellNotFound) {
  // The folder itself is absent, so Windows answers 3 rather than 2 (file not found), and
  // `not_found` has to cover that code too.
  auto missing = read_file(at("missing\\file"));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().not_found);
  EXPECT_EQ(missing.error().code, 3) << missing.error().text();  // ERROR_PATH_NOT_FOUND
  // The system's own text of the code (FormatMessageW); wine words its
  // messages otherwise than Windows does ("Path not found.").
  EXPECT_EQ(missing.error().text(), os_error_of(3).text());
  if (!win32::running_under_wine()) {
    EXPECT_EQ(missing.error().text(), "The system cannot find the path specified. (os error 3)");
  }
  auto listed = list_dir(at("missing"));
  ASSERT_FALSE(listed);
  EXPECT_TRUE(listed.error().not_found) << listed.error().text();
}

struct Fault {
  const char* name;
  // A plain function pointer, so the lambdas given here can't capture anything.
  void (*inject)(win32::FileSysCalls&);
  int code;
};

// GoogleTest finds this by argument lookup and prints the name instead of the struct's bytes.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class Win32FileFaults : public Win32Files, public ::testing::WithParamInterface<Fault> {};

TEST_P(Win32FileFaults, AFailingCallIsReportedAndTheTargetKept) {
  const std::string target = at("settings.json");
  ASSERT_TRUE(write_file(target, "kept"));
  // Injected only after the target is written, since that write needs the working calls.
  GetParam().inject(win32::file_sys_calls());
  auto written = write_file_durable(at("settings.json.tmp"), "new");
  // The first failure wins: with DiskFullOnWrite the move is never tried and `r` carries 112.
  auto r = written ? move_replace_durable(at("settings.json.tmp"), target) : written;
  // The real calls must be back before the target is read.
  win32::file_sys_calls().restore();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, GetParam().code);
  EXPECT_EQ(read_file(target).value_or("?"), "kept");
}

// The last argument names each case, as in
// Calls/Win32FileFaults.AFailingCallIsReportedAndTheTargetKept/DiskFullOnWrite.
INSTANTIATE_TEST_SUITE_P(
    Calls, Win32FileFaults,
    ::testing::Values(
        Fault{"DiskFullOnWrite",
              [](win32::FileSysCalls& calls) {
                calls.WriteFile = [](HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) -> BOOL {
                  // Set before returning FALSE, as a real call does, because the code is fetched
                  // separately from the result.
                  SetLastError(ERROR_DISK_FULL);
                  return FALSE;
                };
              },
              112},
        Fault{"FlushFails",
              [](win32::FileSysCalls& calls) {
                calls.FlushFileBuffers = [](HANDLE) -> BOOL {
                  SetLastError(ERROR_IO_DEVICE);
                  return FALSE;
                };
              },
              1117},
        Fault{"ReplaceRefused",
              [](win32::FileSysCalls& calls) {
                // Refuses every time until the restore, so trying again can't get through.
                calls.MoveFileExW = [](LPCWSTR, LPCWSTR, DWORD) -> BOOL {
                  SetLastError(ERROR_SHARING_VIOLATION);
                  return FALSE;
                };
              },
              32}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace morvane::platform
