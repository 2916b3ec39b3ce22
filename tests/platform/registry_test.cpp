/*
 * Runs the registry calls and the UTF-8 string helpers on top of them against a simulated registry
 * whose whole state is one JSON world, with the stored values under "keys" and the injected
 * refusals under "faults". Tests go through it in both directions: they write through a handle and
 * inspect the stored world or the raw bytes, or they put a world in place and read it back through
 * a handle. Access is decided twice, by the faults and by the rights a handle was opened with.
 * Handles have to be closed by the end of each test, which the fixture checks.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/sim/registry_sim.h"
#include "platform/registry.h"
#include "platform/registry_text.h"
#include "support/test_world.h"

namespace morvane::platform {
namespace {

using nlohmann::json;
namespace sim = morvane::platform::sim;

constexpr const char* kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class Registry : public ::testing::Test {
 protected:
  morvane::testing::TestWorld world{false};

  // Runs after the test body's locals are destroyed, so a handle still counted here was leaked.
  void TearDown() override { EXPECT_EQ(sim::registry_open_handles(), 0); }

  // Opens the key if it exists already. A caller may drop the handle at once, as create(kRun) does
  // below: the key stays and no handle is left open.
  static RegistryKeyHandle create(const std::string& path, std::uint32_t access = kKeyAllAccess) {
    auto r = registry_create_key(path, access);
    EXPECT_EQ(r.error, kErrorSuccess);
    return std::move(r.key);
  }
  // Replaces the whole world, so keys to be kept must be passed in again and faults left out are
  // cleared. A failed ASSERT here leaves only this helper, and the calling test goes on.
  static void put_world(const json& keys, const json& faults = json::object()) {
    ASSERT_TRUE(sim::registry_write_world({{"keys", keys}, {"faults", faults}}));
  }
};

TEST_F(Registry, WrittenValuesAreKeptReadablyAndMatchWithoutCase) {
  {
    auto key = create(kRun);
    ASSERT_TRUE(set_registry_string(*key, "Морвейн", "\"C:\\app\\morvane.exe\" --autostart"));
    ASSERT_TRUE(set_registry_string(*key, "", "default"));
  }
  const json stored = sim::registry_read_world()["keys"];
  EXPECT_EQ(stored, json::parse(R"({"Software\\Microsoft\\Windows\\CurrentVersion\\Run":{
      "":{"type":"REG_SZ","data":"default"},
      "Морвейн":{"type":"REG_SZ","data":"\"C:\\app\\morvane.exe\" --autostart"}}})"));

  auto open = registry_open_key("SOFTWARE\\microsoft\\windows\\currentversion\\RUN", kKeyRead);
  ASSERT_EQ(open.error, kErrorSuccess);
  // Both the path and the value name are looked up in another case than they were stored in, and
  // the name is Cyrillic, so folding ASCII letters alone would not find it.
  EXPECT_EQ(read_registry_string(*open.key, "МОРВЕЙН"), "\"C:\\app\\morvane.exe\" --autostart");
  EXPECT_EQ(read_registry_string(*open.key, ""), "default");
}

TEST_F(Registry, RewritingAValueKeepsTheNameAsFirstWritten) {
  auto key = create(kRun);
  ASSERT_TRUE(set_registry_string(*key, "Морвейн", "one"));
  ASSERT_TRUE(set_registry_string(*key, "морвейн", "two"));
  const json values = sim::registry_read_world()["keys"][kRun];
  // Names that differ only in case are one value: the second write changes the data and leaves the
  // first spelling.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values["Морвейн"]["data"], "two");
}

TEST_F(Registry, StringsAreWrittenAsUtf16WithOneTerminator) {
  auto key = create("Software\\T");
  ASSERT_TRUE(set_registry_string(*key, "v", "Ая"));
  std::uint8_t buf[16] = {};
  auto q = registry_query_value(*key, u"v", buf, sizeof buf);
  ASSERT_EQ(q.error, kErrorSuccess);
  EXPECT_EQ(q.type, kRegSz);
  ASSERT_EQ(q.size, 6u);
  // Two letters and one terminator make three UTF-16 units, 6 bytes, low byte first: U+0410 is 10
  // 04, U+044F is 4F 04, then 00 00.
  const std::uint8_t expected[] = {0x10, 0x04, 0x4F, 0x04, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 6), std::vector<std::uint8_t>(expected, expected + 6));
}

TEST_F(Registry, QueryReportsTheSizeWhenTheBufferIsTooSmall) {
  auto key = create("Software\\T");
  ASSERT_TRUE(set_registry_string(*key, "v", "abcdef"));
  std::uint8_t buf[4];
  auto small = registry_query_value(*key, u"v", buf, sizeof buf);
  EXPECT_EQ(small.error, kErrorMoreData);
  // Six letters and the terminator are 7 units of 2 bytes, so 14. A buffer of 4 bytes is an error
  // that still reports this size, while a null buffer only asks for the size and succeeds.
  EXPECT_EQ(small.size, 14u);
  auto sizing = registry_query_value(*key, u"v", nullptr, 0);
  EXPECT_EQ(sizing.error, kErrorSuccess);
  EXPECT_EQ(sizing.size, 14u);
}

TEST_F(Registry, MissingKeysAndValuesAreNotFound) {
  EXPECT_EQ(registry_open_key(kRun, kKeyRead).error, kErrorFileNotFound);
  auto key = create("Software\\A\\B\\C");
  // A key above one that exists exists too.
  auto parent = registry_open_key("software\\a", kKeyAllAccess);
  ASSERT_EQ(parent.error, kErrorSuccess);
  // A missing value in a key that exists gives the same code as a missing key.
  EXPECT_EQ(read_registry_string(*parent.key, "x").error(), kErrorFileNotFound);
  EXPECT_EQ(delete_registry_value(*key, "x"), kErrorFileNotFound);
  EXPECT_EQ(system_error_text(kErrorFileNotFound),
            "The system cannot find the file specified. (os error 2)");
}

TEST_F(Registry, DeleteRemovesTheValueOnly) {
  auto key = create(kRun);
  ASSERT_TRUE(set_registry_string(*key, "a", "1"));
  ASSERT_TRUE(set_registry_string(*key, "b", "2"));
  // Deleting matches without case too: "A" removes "a" and leaves its neighbour.
  EXPECT_EQ(delete_registry_value(*key, "A"), kErrorSuccess);
  EXPECT_EQ(read_registry_string(*key, "a").error(), kErrorFileNotFound);
  EXPECT_EQ(read_registry_string(*key, "b"), "2");
}

TEST_F(Registry, HandlesKeepTheirAccessRights) {
  create(kRun);
  auto reader = registry_open_key(kRun, kKeyRead);
  ASSERT_EQ(reader.error, kErrorSuccess);
  EXPECT_EQ(set_registry_string(*reader.key, "v", "x").error(), kErrorAccessDenied);
  EXPECT_EQ(delete_registry_value(*reader.key, "v"), kErrorAccessDenied);
  // The right to set values does not include reading them, so this handle writes the value and is
  // then refused when it reads it back.
  auto writer = registry_open_key(kRun, kKeySetValue);
  ASSERT_TRUE(set_registry_string(*writer.key, "v", "x"));
  EXPECT_EQ(read_registry_string(*writer.key, "v").error(), kErrorAccessDenied);
}

TEST_F(Registry, DeniedKeysFailToOpenAndToCreate) {
  create(kRun);
  // The present keys are passed back in so that only the fault is new. The denied path is in lower
  // case while kRun is not, so the list has to match without case; the last check shows that a key
  // above the denied one still opens.
  put_world(sim::registry_read_world()["keys"], {{"deny", {"software\\microsoft\\windows\\currentversion\\run"}}});
  EXPECT_EQ(registry_open_key(kRun, kKeyRead).error, kErrorAccessDenied);
  EXPECT_EQ(registry_create_key(kRun, kKeyAllAccess).error, kErrorAccessDenied);
  EXPECT_EQ(system_error_text(kErrorAccessDenied), "Access is denied. (os error 5)");
  EXPECT_EQ(registry_open_key("Software\\Microsoft", kKeyRead).error, kErrorSuccess);
}

TEST_F(Registry, ReadOnlyHiveRefusesEveryWriteButReads) {
  {
    auto key = create(kRun);
    ASSERT_TRUE(set_registry_string(*key, "v", "kept"));
  }
  const std::string before = morvane::testing::slurp(sim::registry_json_path());
  json w = sim::registry_read_world();
  w["faults"]["read_only"] = true;
  ASSERT_TRUE(sim::registry_write_world(w));
  // Taken after the fault is stored, since storing it changes the file itself. Equality with this
  // copy at the end shows that the refused writes left no byte changed; the first copy only proves
  // that the fault reached the file.
  const std::string faulted = morvane::testing::slurp(sim::registry_json_path());

  auto key = registry_create_key(kRun, kKeyAllAccess);  // exists: opening is no write
  ASSERT_EQ(key.error, kErrorSuccess);
  EXPECT_EQ(set_registry_string(*key.key, "v", "new").error(), kErrorAccessDenied);
  EXPECT_EQ(delete_registry_value(*key.key, "v"), kErrorAccessDenied);
  EXPECT_EQ(registry_create_key("Software\\New", kKeyAllAccess).error, kErrorAccessDenied);
  EXPECT_EQ(read_registry_string(*key.key, "v"), "kept");
  EXPECT_EQ(morvane::testing::slurp(sim::registry_json_path()), faulted);
  EXPECT_NE(before, faulted);
}

// The value is in its stored form, with either "data" or the raw bytes as "hex", which allows
// forms that set_registry_string would not write. The expectation is the text or the exact error
// code.
struct ReadCase {
  const char* name;
  json value;
  std::expected<std::string, std::uint32_t> expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class RegistryRead : public Registry, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(RegistryRead, ReadsTheValueAsText) {
  put_world({{"Software\\T", {{"v", GetParam().value}}}});
  auto key = registry_open_key("Software\\T", kKeyRead);
  ASSERT_EQ(key.error, kErrorSuccess);
  EXPECT_EQ(read_registry_string(*key.key, "v"), GetParam().expected);
}

// 3001 UTF-16 units, 6002 bytes before any terminator. The last letter is not ASCII, so a cut or
// wrongly joined end would show.
std::string long_text() { return std::string(3000, 'x') + "Я"; }

// In the multi-string the bytes are a, NUL, b, NUL, NUL: the inner NUL becomes a line feed and the
// trailing ones go. 610062 is one whole unit and half of another, which is dropped. 00d8 is the
// high surrogate D800 with no partner, read as U+FFFD, which is EF BF BD in UTF-8; that literal is
// split because "a" would otherwise be taken as a further hex digit. The binary 6100 would read as
// "a" if the type were ignored.
INSTANTIATE_TEST_SUITE_P(
    Forms, RegistryRead,
    ::testing::Values(
        ReadCase{"LongerThanTheFirstBuffer", {{"type", "REG_SZ"}, {"data", long_text()}}, long_text()},
        ReadCase{"ExpandStringStaysUnexpanded",
                 {{"type", "REG_EXPAND_SZ"}, {"data", "%USERPROFILE%\\Desktop"}},
                 "%USERPROFILE%\\Desktop"},
        ReadCase{"MultiStringJoinedByLineFeeds", {{"type", "REG_MULTI_SZ"}, {"hex", "61000000620000000000"}},
                 "a\nb"},
        ReadCase{"EveryTrailingNulDropped", {{"type", "REG_SZ"}, {"hex", "6100000000000000"}}, "a"},
        ReadCase{"NoTerminator", {{"type", "REG_SZ"}, {"hex", "61006200"}}, "ab"},
        ReadCase{"OddLastByteIgnored", {{"type", "REG_SZ"}, {"hex", "610062"}}, "a"},
        ReadCase{"LoneSurrogateBecomesReplacement", {{"type", "REG_SZ"}, {"hex", "00d861000000"}},
                 "\xEF\xBF\xBD" "a"},
        ReadCase{"DwordIsTheWrongType", {{"type", "REG_DWORD"}, {"data", 1}},
                 std::unexpected(kErrorBadFileType)},
        ReadCase{"BinaryIsTheWrongType", {{"type", "REG_BINARY"}, {"hex", "6100"}},
                 std::unexpected(kErrorBadFileType)}),
    [](const ::testing::TestParamInfo<ReadCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace morvane::platform
