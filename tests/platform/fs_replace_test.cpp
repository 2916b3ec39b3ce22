// The writer that replaces a file through a temporary file beside it: with
// every one of its file calls made to fail in turn, the target holds its old
// bytes or the whole new ones, the temporary file is gone and the failure
// comes back as an error; the same sweep on every backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/fs_faults.h"
#include "support/case_name.h"
#include "support/test_world.h"

namespace morvane::platform {
namespace {

using morvane::testing::slurp;
using morvane::testing::spit;

struct ReplaceCase {
  const char* name;
  bool private_file;
  bool durable;
  bool fixed_temporary;  // "target.tmp" named by the caller
  bool old_file;         // a target there before
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class FileReplaced : public ::testing::TestWithParam<ReplaceCase> {
 protected:
  void SetUp() override { std::filesystem::create_directories(d); }

  ReplaceOptions options() const {
    return {.private_file = GetParam().private_file,
            .durable = GetParam().durable,
            .temporary = GetParam().fixed_temporary ? d + "/target.tmp" : ""};
  }
  // The folder's file names besides the target.
  std::vector<std::string> others() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(d))
      if (e.path().filename() != "target.json") out.push_back(e.path().filename().string());
    return out;
  }
  void put_old() {
    std::filesystem::remove(target);
    if (GetParam().old_file) spit(target, old_bytes);
  }

  morvane::testing::TestWorld world{false};
  std::string d = world.root() + "/f";
  std::string target = d + "/target.json";
  // Larger than one page, so a partial file would show.
  std::string old_bytes = std::string(70000, 'o');
  std::string new_bytes = std::string(90000, 'n') + "end";
};

TEST_P(FileReplaced, EveryFailingCallLeavesTheOldOrTheNewFileAndNoTemporary) {
  int failed = 0;
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 100) << "the writer never got through";
    put_old();
    std::optional<FsFaults> faults(std::in_place);
    faults->fail_nth_call(n, FsFault::io_error);
    auto r = write_file_replacing(target, new_bytes, options());
    const int calls = faults->calls();
    faults.reset();
    const std::string now = slurp(target);
    EXPECT_TRUE(others().empty()) << "call " << n << " left " << others().front();
    if (n > calls) {  // no call failed: the writer is through
      ASSERT_TRUE(r) << r.error().error.text();
      EXPECT_EQ(now, new_bytes);
      break;
    }
    ++failed;
    ASSERT_FALSE(r) << "call " << n << " failed, yet the write reported success";
    EXPECT_EQ(r.error().error.text(), fs_fault_error(FsFault::io_error).text()) << "call " << n;
    EXPECT_TRUE(r.error().path == target || r.error().path.ends_with(".tmp")) << r.error().path;
    EXPECT_TRUE(now == new_bytes || now == (GetParam().old_file ? old_bytes : ""))
        << "call " << n << " left " << now.size() << " bytes";
  }
  // Create, write and the move at the least; a flush as well where durable.
  EXPECT_GE(failed, GetParam().durable ? 4 : 3);
}

TEST_P(FileReplaced, AWriteThatGoesThroughLeavesOnlyTheTarget) {
  put_old();
  auto r = write_file_replacing(target, new_bytes, options());
  ASSERT_TRUE(r) << r.error().error.text();
  EXPECT_EQ(slurp(target), new_bytes);
  EXPECT_TRUE(others().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Options, FileReplaced,
    ::testing::Values(ReplaceCase{"Plain", false, false, false, true},
                      ReplaceCase{"Durable", false, true, false, true},
                      ReplaceCase{"PrivateAndDurable", true, true, false, true},
                      ReplaceCase{"Private", true, false, false, true},
                      ReplaceCase{"FixedTemporaryName", false, true, true, true},
                      ReplaceCase{"NoOldFile", false, true, false, false}),
    morvane::testing::CaseName());

}  // namespace
}  // namespace morvane::platform
