/*
 * Runs sync_autostart against a simulated registry, one table row per starting state of the Run
 * key, and checks how the autostart command line is quoted. Each case writes a hive with put_hive,
 * makes one call and reads the key back through run_values, so the answer and what is left in the
 * registry are checked together. A null json stands for a missing key on both sides. The
 * executable's own command is filled in by with_exe in the test body, not in the table.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/autostart.h"
#include "platform/fs.h"
#include "platform/sim/registry_sim.h"
#include "support/test_world.h"

namespace morvane {
namespace {

using nlohmann::json;
namespace sim = platform::sim;

std::string own_command() { return autostart_command(*platform::executable_path()); }

// Null when the key is absent, an empty object when it exists without values. The two comparisons
// differ, which is how DisableWithoutTheKeyCreatesNothing would notice a key made needlessly.
json run_values() {
  const json keys = sim::registry_read_world()["keys"];
  return keys.contains(kRunKey) ? keys[kRunKey] : json();
}

void put_hive(const json& values, const json& faults = json::object()) {
  json keys = json::object();
  if (!values.is_null()) keys[kRunKey] = values;
  ASSERT_TRUE(sim::registry_write_world({{"keys", keys}, {"faults", faults}}));
}

json sz(const std::string& data) { return {{"type", "REG_SZ"}, {"data", data}}; }

struct SyncCase {
  const char* name;
  bool enabled;
  json values;  // the Run key's values before (null: no key)
  json faults;
  std::optional<std::string> error;
  json after;  // the Run key's values after (null: no key)
};

// gtest finds this by argument-dependent lookup when it prints a parameter; without it a struct is
// shown as raw bytes.
void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

class SyncAutostart : public ::testing::TestWithParam<SyncCase> {
 protected:
  testing::TestWorld world{false};
};

// "{exe}" in a case's data stands for this executable's Run value.
json with_exe(json j) {
  // A null passes through untouched, so "no key" survives the expansion.
  if (j.is_object())
    for (auto& [k, v] : j.items())
      if (v.is_object() && v.value("data", "") == "{exe}") v["data"] = own_command();
  return j;
}

TEST_P(SyncAutostart, BringsTheRunValueInLine) {
  const SyncCase& c = GetParam();
  put_hive(with_exe(c.values), c.faults);
  auto r = sync_autostart(c.enabled);
  if (c.error) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), *c.error);
  } else {
    // The streamed message is evaluated only on failure, so error() is not read from a successful
    // result.
    EXPECT_TRUE(r) << r.error();
  }
  // Checked after failures too: a refused call must leave the values as the case lists them.
  EXPECT_EQ(run_values(), with_exe(c.after));
  EXPECT_EQ(sim::registry_open_handles(), 0);
}

const json kReadOnly = {{"read_only", true}};
const json kDenyRun = {{"deny", {kRunKey}}};
constexpr const char* kDenied = "Access is denied. (os error 5)";

// Enabling tells a refused write ("Не удалось включить…") from a refused key ("Нет доступа…");
// disabling reports both as the latter. The lower-case "морвейн" must be recognised as the
// program's own value, and keeps its spelling because nothing is rewritten.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncAutostart,
    ::testing::Values(
        SyncCase{"EnableWritesTheValueAndCreatesTheKey", true, nullptr, {}, std::nullopt,
                 {{"Морвейн", sz("{exe}")}}},
        // Nothing is written when the value is right: a read-only hive still succeeds.
        SyncCase{"EnableLeavesARightValueAlone", true, {{"морвейн", sz("{exe}")}}, kReadOnly, std::nullopt,
                 {{"морвейн", sz("{exe}")}}},
        SyncCase{"EnableRewritesAnotherPath", true, {{"Морвейн", sz("\"C:\\old.exe\" --autostart")}}, {},
                 std::nullopt, {{"Морвейн", sz("{exe}")}}},
        SyncCase{"EnableRewritesAnExtraSpace", true, {{"Морвейн", sz("{exe} ")}}, {}, std::nullopt,
                 {{"Морвейн", sz("{exe}")}}},
        SyncCase{"EnableFailsToWrite", true, {{"Морвейн", sz("old")}}, kReadOnly,
                 std::string("Не удалось включить автозапуск: ") + kDenied, {{"Морвейн", sz("old")}}},
        SyncCase{"EnableWithTheKeyDenied", true, nullptr, kDenyRun,
                 std::string("Нет доступа к автозапуску: ") + kDenied, nullptr},
        SyncCase{"DisableRemovesOnlyOurValue", false, {{"Морвейн", sz("x")}, {"Other", sz("y")}}, {},
                 std::nullopt, {{"Other", sz("y")}}},
        SyncCase{"DisableWithoutTheValue", false, json::object(), {}, std::nullopt, json::object()},
        SyncCase{"DisableWithoutTheKeyCreatesNothing", false, nullptr, {}, std::nullopt, nullptr},
        SyncCase{"DisableThatCannotRemoveIsAnError", false, {{"Морвейн", sz("x")}}, kReadOnly,
                 std::string("Нет доступа к автозапуску: ") + kDenied, {{"Морвейн", sz("x")}}},
        SyncCase{"DisableWithTheKeyDenied", false, {{"Морвейн", sz("x")}}, kDenyRun,
                 std::string("Нет доступа к автозапуску: ") + kDenied, {{"Морвейн", sz("x")}}}),
    [](const ::testing::TestParamInfo<SyncCase>& p) { return std::string(p.param.name); });

// The quotes keep a path with spaces one argument. The byte FF cannot occur in UTF-8 and becomes
// EF BF BD, the encoding of U+FFFD.
TEST(AutostartCommand, QuotesThePathAndRepairsBadBytes) {
  EXPECT_EQ(autostart_command("C:\\Program Files\\m.exe"), "\"C:\\Program Files\\m.exe\" --autostart");
  EXPECT_EQ(autostart_command("/a\xff/m"), "\"/a\xEF\xBF\xBD/m\" --autostart");
}

}  // namespace
}  // namespace morvane
