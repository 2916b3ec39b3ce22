// The device search: name filter, order, and its failures.
#include <gtest/gtest.h>

#include "niimbot/text.h"
#include "niimbot_fixture.h"
#include "platform/fs_faults.h"

namespace morvane::testing {
namespace {

class NiimbotDiscovery : public NiimbotTest {};

// Builds on the standard simulated printer and changes just the address and the name; nullopt
// stands for a device that reports no name.
sim::SimDevice named(const char* address, std::optional<std::string> name) {
  auto d = printer(address);
  d.name = std::move(name);
  return d;
}

TEST_F(NiimbotDiscovery, KeepsNiimbotNamesAsReportedInTheStacksOrder) {
  // The name is matched by its upper-cased beginning, and the listing order is kept. Of these
  // twelve devices seven remain. Duplicate names stay apart because their addresses differ.
  devices({
      named("00:00:00:00:00:01", "b21_abc"),       // small letters: found, answered as they are
      named("00:00:00:00:00:02", "Niimbot-X"),     // mixed case
      named("00:00:00:00:00:03", "D110"),          // D11 prefix
      named("00:00:00:00:00:04", "D12"),           // D1 + another digit: no
      named("00:00:00:00:00:05", "B22"),           // B2 + another digit: no
      named("00:00:00:00:00:06", std::nullopt),    // no name: never listed
      named("00:00:00:00:00:07", "B1 Pro"),
      named("00:00:00:00:00:08", "b3s"),
      named("00:00:00:00:00:09", " B21"),          // not trimmed
      named("0a:0b:0c:0d:0e:0f", "B1 Pro"),        // same name again, listed again
      named("00:00:00:00:00:10", "N\u0131\u0131mbot"),  // dotless i upper-cases to I
      named("00:00:00:00:00:11", "Mi Band"),
  });
  auto found = find_niimbot();
  ASSERT_TRUE(found.has_value()) << found.error();
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& d : *found) got.emplace_back(d.name, d.address);
  // Names come back exactly as reported, while addresses are written in capitals:
  // 0a:0b:0c:0d:0e:0f becomes 0A:0B:0C:0D:0E:0F.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"b21_abc", "00:00:00:00:00:01"}, {"Niimbot-X", "00:00:00:00:00:02"},
      {"D110", "00:00:00:00:00:03"},    {"B1 Pro", "00:00:00:00:00:07"},
      {"b3s", "00:00:00:00:00:08"},     {"B1 Pro", "0A:0B:0C:0D:0E:0F"},
      {"N\u0131\u0131mbot", "00:00:00:00:00:10"},
  };
  EXPECT_EQ(got, expected);
  EXPECT_EQ(sim::sim_active_scans(), 0);
}

TEST_F(NiimbotDiscovery, PeripheralWhosePropertiesFailIsLeftOut) {
  auto bad = named("00:00:00:00:00:01", "B21");
  // Both devices have the same matching name, so the unreadable properties alone decide which one
  // is missing. One faulty device must not fail the whole search.
  bad.properties_error = "no advertisement";
  devices({bad, named("00:00:00:00:00:02", "B21")});
  auto found = find_niimbot();
  ASSERT_TRUE(found.has_value());
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ(found->at(0).address, "00:00:00:00:00:02");
}

TEST_F(NiimbotDiscovery, NothingMatchingIsAnEmptyList) {
  devices({named("00:00:00:00:00:01", "Speaker")});
  auto found = find_niimbot();
  // Finding nothing is a success with an empty list; the error side is kept for a search that
  // could not be carried out.
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->empty());
}

TEST_F(NiimbotDiscovery, Failures) {
  struct Case {
    const char* what;
    std::function<void(sim::SimBleConfig&)> fault;
    std::string message;  // empty: still answers
  };
  // Four faults prevent a listing and are reported. A failing stop comes after the devices have
  // been read, so the result is still returned.
  const Case cases[] = {
      {"no adapter", [](auto& c) { c.adapters = 0; }, "На компьютере не найден Bluetooth-адаптер"},
      {"stack down", [](auto& c) { c.adapters_error = "stack down"; }, "Bluetooth недоступен: stack down"},
      {"scan refused", [](auto& c) { c.scan_error = "access denied"; }, "Bluetooth: access denied"},
      {"listing fails", [](auto& c) { c.list_error = "enumeration failed"; }, "enumeration failed"},
      {"stop fails", [](auto& c) { c.stop_error = "busy"; }, ""},
  };
  for (const auto& c : cases) {
    sim::SimBleConfig config;
    // One matching device is present, so the stop case can show that the list arrives complete and
    // not merely without an error.
    config.devices = {named("00:00:00:00:00:01", "B21")};
    c.fault(config);
    world_config(config);
    auto found = find_niimbot();
    if (c.message.empty()) {
      ASSERT_TRUE(found.has_value()) << c.what;
      EXPECT_EQ(found->size(), 1u) << c.what;
    } else {
      ASSERT_FALSE(found.has_value()) << c.what;
      EXPECT_EQ(found.error(), c.message) << c.what;
    }
  }
}

TEST_F(NiimbotDiscovery, DamagedDevicesFileIsAClearError) {
  // The JSON breaks off inside the array, as a half-written file would.
  spit(world.platform_dir() + "/ble/devices.json", "{\"devices\": [");
  auto found = find_niimbot();
  ASSERT_FALSE(found.has_value());
  // The damage surfaces as Bluetooth being unavailable. The file name is searched for anywhere in
  // the message, because other text comes before it.
  EXPECT_TRUE(found.error().starts_with("Bluetooth недоступен: ")) << found.error();
  EXPECT_NE(found.error().find("devices.json: not valid JSON"), std::string::npos) << found.error();
  // The file is left as it was for the person to mend.
  EXPECT_EQ(slurp(world.platform_dir() + "/ble/devices.json"), "{\"devices\": [");
}

TEST_F(NiimbotDiscovery, HeldDevicesFileIsWaitedForThenAClearError) {
  using platform::FsCall;
  using platform::FsFault;
  devices({named("00:00:00:00:00:01", "B21")});
  // Limits the injected faults to this one file, so other files the test creates or opens are not
  // affected.
  auto is_devices_file = [](std::string_view path) { return path.ends_with("devices.json"); };
  {
    // Held for a moment: the file layer's tries outlast the holder.
    platform::FsFaults faults;
    // The first two opens fail and a later one succeeds. The failure count of 2 below proves that
    // both faults were really met, so the search succeeded by retrying. The block ends the first
    // set of faults before the second is installed.
    faults.inject_times(FsCall::create, FsFault::busy, 2, is_devices_file);
    auto found = find_niimbot();
    ASSERT_TRUE(found.has_value()) << found.error();
    EXPECT_EQ(found->size(), 1u);
    EXPECT_EQ(faults.failures(FsCall::create), 2);
  }
  // Held throughout: the file is named, never taken for an empty world.
  platform::FsFaults faults;
  // Without a count the fault does not wear off, so the retries run out and the search must report
  // an error, not an empty list.
  faults.inject(FsCall::create, FsFault::busy, is_devices_file);
  auto found = find_niimbot();
  ASSERT_FALSE(found.has_value());
  // The expected text is taken from the platform layer itself, so the check does not depend on how
  // the system words a busy file.
  EXPECT_NE(found.error().find("devices.json: " + platform::fs_fault_error(FsFault::busy).text()), std::string::npos)
      << found.error();
}

TEST(NiimbotText, UpperCasePrefix) {
  EXPECT_TRUE(upper_case_starts_with("niimbot", "NIIMBOT"));
  EXPECT_TRUE(upper_case_starts_with("d11_h", "D11"));
  // A text shorter than the prefix cannot match, even though it agrees as far as it goes.
  EXPECT_FALSE(upper_case_starts_with("d1", "D11"));
  // The prefix has to stand at the very start; a letter before it spoils the match.
  EXPECT_FALSE(upper_case_starts_with("\u00e9B21", "B21"));
  // Upper-casing can lengthen a text, so the comparison has to run on the upper-cased result and
  // not pair up the original characters one by one.
  EXPECT_TRUE(upper_case_starts_with("\ufb01x", "FI"));  // the ligature upper-cases to two letters
}

}  // namespace
}  // namespace morvane::testing
