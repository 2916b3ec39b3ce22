// Files that another program holds for a moment: every call of the file
// layer that opens, reads, copies, renames, replaces or removes a file tries
// again with growing pauses while it meets a held file, the same on every
// backend (the fault plans make the file busy; their pauses take no time).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/fs.h"
#include "platform/fs_faults.h"
#include "support/case_name.h"
#include "support/test_world.h"

namespace morvane::platform {
namespace {

using namespace std::chrono_literals;
using morvane::testing::slurp;
using morvane::testing::spit;

// The whole schedule of pauses: a file held for a couple of seconds is met free.
constexpr std::chrono::milliseconds kAllPauses = 4630ms;
// Fifteen failed calls have 14 pauses between them. The total fits pauses that double from 10 ms
// to 320 ms (630 ms together), then eight of 500 ms (4000 ms).
constexpr int kTries = 15;

// Each row runs twice, with a hold that ends after three tries and with one that stays. Its run
// must reach the held file through the named call, or no failure is counted and both tests fail.
struct HeldCall {
  const char* name;
  FsCall call;        // the call of the layer's table that meets the held file
  const char* held;   // the file that is held
  std::function<OsResult<void>(const std::string& dir)> run;
  const char* result_file;  // what the call makes, and
  const char* result;       // the bytes it holds then
};

void PrintTo(const HeldCall& c, std::ostream* os) { *os << c.name; }

class FilesHeld : public ::testing::TestWithParam<HeldCall> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(d);
    spit(d + "/a", "A");
    spit(d + "/b", "B");
  }
  // Compares the file name alone, so other files a row touches go through: the Read row also
  // writes "read", and that write must not count as a try at "a".
  bool is_held(std::string_view path) const { return path_file_name(path) == GetParam().held; }
  morvane::testing::TestWorld world{false};
  // Reads world, so it has to stay declared after it: members are initialized in the order of
  // their declaration.
  std::string d = world.root() + "/f";
};

TEST_P(FilesHeld, IsTriedAgainUntilTheHolderLetsGo) {
  FsFaults faults;
  // The fourth try goes through, which leaves three pauses: 10 + 20 + 40 = 70 ms.
  faults.inject_times(GetParam().call, FsFault::busy, 3, [this](std::string_view p) { return is_held(p); });
  auto r = GetParam().run(d);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(faults.failures(GetParam().call), 3);
  EXPECT_EQ(faults.paused(), 10ms + 20ms + 40ms);
  if (*GetParam().result_file) {
    EXPECT_EQ(slurp(d + "/" + GetParam().result_file), GetParam().result);
  }
}

TEST_P(FilesHeld, StaysBusyAfterAFewSecondsAndChangesNothing) {
  FsFaults faults;
  // No count is given here, so the fault stays as long as faults lives and only the layer's own
  // limit ends the tries.
  faults.inject(GetParam().call, FsFault::busy, [this](std::string_view p) { return is_held(p); });
  auto r = GetParam().run(d);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().busy);
  EXPECT_FALSE(r.error().not_found);
  EXPECT_EQ(r.error().text(), fs_fault_error(FsFault::busy).text());
  EXPECT_EQ(faults.failures(GetParam().call), kTries);
  EXPECT_EQ(faults.paused(), kAllPauses);
  EXPECT_EQ(slurp(d + "/a"), "A");
  EXPECT_EQ(slurp(d + "/b"), "B");
}

// The held file need not exist, since the fault goes by the path: RenameNoReplace holds "c", a
// name still free. Replace holds its target "b", not its source.
INSTANTIATE_TEST_SUITE_P(
    Calls, FilesHeld,
    ::testing::Values(
        HeldCall{"Read", FsCall::create, "a",
                 [](const std::string& d) -> OsResult<void> {
                   // A run can give back only success or an error, so the text it read goes out
                   // through a second file.
                   auto text = read_file(d + "/a");
                   if (!text) return std::unexpected(text.error());
                   return write_file(d + "/read", *text);
                 },
                 "read", "A"},
        HeldCall{"WriteOver", FsCall::create, "a", [](const std::string& d) { return write_file_durable(d + "/a", "new"); },
                 "a", "new"},
        HeldCall{"WritePrivate", FsCall::create, "a",
                 [](const std::string& d) { return write_file_private(d + "/a", "secret"); }, "a", "secret"},
        HeldCall{"Append", FsCall::create, "a", [](const std::string& d) { return append_file(d + "/a", "+"); }, "a",
                 "A+"},
        HeldCall{"CopyFrom", FsCall::create, "a", [](const std::string& d) { return copy_file(d + "/a", d + "/c"); },
                 "c", "A"},
        HeldCall{"Replace", FsCall::rename, "b",
                 [](const std::string& d) { return move_replace_durable(d + "/a", d + "/b"); }, "b", "A"},
        HeldCall{"RenameNoReplace", FsCall::link, "c",
                 [](const std::string& d) { return rename_no_replace(d + "/a", d + "/c"); }, "c", "A"},
        HeldCall{"Remove", FsCall::remove, "a",
                 [](const std::string& d) -> OsResult<void> {
                   // A failed removal returns before "gone" is written. After a success the
                   // absence of "a" becomes the word "yes", because the shared check compares the
                   // bytes of a file.
                   if (auto r = remove_file(d + "/a"); !r) return r;
                   return write_file(d + "/gone", std::filesystem::exists(d + "/a") ? "no" : "yes");
                 },
                 "gone", "yes"},
        HeldCall{"CheckWritable", FsCall::create, "a", [](const std::string& d) { return check_writable(d + "/a"); },
                 "a", "A"}),
    morvane::testing::CaseName());

class FilesHeldOnce : public ::testing::Test {
 protected:
  morvane::testing::TestWorld world{false};
  std::string d = world.root() + "/f";
  void SetUp() override { std::filesystem::create_directories(d); }
};

TEST_F(FilesHeldOnce, AnAppendThatMustNotWaitFailsAtOnce) {
  spit(d + "/log", "1\n");
  FsFaults faults;
  faults.inject(FsCall::create, FsFault::busy);
  // The last argument turns the waiting off. The Append row leaves it out and is tried up to 15
  // times; here the first failure is the answer.
  auto r = append_file(d + "/log", "2\n", false);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().busy);
  EXPECT_EQ(faults.failures(FsCall::create), 1);
  EXPECT_EQ(faults.paused(), 0ms);
  EXPECT_EQ(slurp(d + "/log"), "1\n");
}

TEST_F(FilesHeldOnce, OtherFailuresAreNotWaitedFor) {
  FsFaults faults;
  // Only a busy file earns another try; an I/O error comes back after one call.
  faults.inject(FsCall::create, FsFault::io_error);
  auto r = write_file(d + "/x", "x");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().busy);
  EXPECT_EQ(faults.failures(FsCall::create), 1);
  EXPECT_EQ(faults.paused(), 0ms);
}

TEST_F(FilesHeldOnce, AFolderOrAMissingFileIsNeverBusy) {
  // No fault is planned here, so these are the system's own errors. Marking one of them busy would
  // make callers wait out the whole schedule for a file that no holder is about to release.
  auto folder = check_writable(d);
  ASSERT_FALSE(folder);
  EXPECT_FALSE(folder.error().busy) << folder.error().text();
  auto missing = check_writable(d + "/missing");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().not_found);
  EXPECT_FALSE(missing.error().busy);
  spit(d + "/x", "x");
  EXPECT_TRUE(check_writable(d + "/x"));
  EXPECT_EQ(slurp(d + "/x"), "x");
}

}  // namespace
}  // namespace morvane::platform
