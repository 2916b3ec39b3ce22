// The last contact time and the extension version that the Ozon page shows.
#include <gtest/gtest.h>

#include <string>

#include "ozon/ozon_message.h"
#include "ozon_fixture.h"
#include "platform/clock.h"

namespace morvane::testing {
namespace {

// Sends raw lines and whole requests through the fixture's pipe, then reads what they left behind
// in Core: the time of the last contact and the version the extension reported. Each accessor
// returns a copy made under that value's own mutex, so nothing is read after the lock is released.
class OzonContactTest : public OzonPipeFixture {
 protected:
  std::optional<std::uint64_t> seen() const {
    std::lock_guard lock(core_->ozon_seen.mutex);
    return core_->ozon_seen.value;
  }
  std::string version() const {
    std::lock_guard lock(core_->ozon_extension_version.mutex);
    return core_->ozon_extension_version.value;
  }
};

TEST_F(OzonContactTest, OnlyParsedLinesCountAsContact) {
  pipe_exchange("not json\n");
  EXPECT_FALSE(seen());
  // Two readings of the clock bracket the exchange, so the stored time can be checked without a
  // tolerance.
  std::uint64_t before = platform::filetime_now();
  pipe_exchange("1\n");  // not a message, but it parsed
  auto at = seen();
  ASSERT_TRUE(at);
  EXPECT_GE(*at, before);
  EXPECT_LE(*at, platform::filetime_now());
}

TEST_F(OzonContactTest, ExtensionVersionIsKeptToThirtyTwoCharacters) {
  struct VersionCase {
    const char* name;
    Json request;
    std::string stored;
  };
  // The letter takes two bytes in UTF-8, so 32 characters end at byte 64 of these 80.
  const std::string cyrillic40 = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "я";
    return s;
  }();
  // The rows run in order on one Core: those that leave the version alone expect what the Cyrillic
  // row stored.
  const VersionCase cases[] = {
      {"short", {{"type", "hello"}, {"extensionVersion", "1.4.0"}}, "1.4.0"},
      {"40 ASCII", {{"type", "ping"}, {"extensionVersion", std::string(40, 'v')}}, std::string(32, 'v')},
      {"40 Cyrillic", {{"type", "ping"}, {"extensionVersion", cyrillic40}}, cyrillic40.substr(0, 64)},
      {"a number leaves it", {{"type", "ping"}, {"extensionVersion", 5}}, cyrillic40.substr(0, 64)},
      {"absent leaves it", {{"type", "ping"}}, cyrillic40.substr(0, 64)},
      {"even with an unknown type", {{"type", "nope"}, {"extensionVersion", "2"}}, "2"},
      {"empty replaces it", {{"type", "ping"}, {"extensionVersion", ""}}, ""},
  };
  for (const auto& c : cases) {
    pipe_request(c.request);
    EXPECT_EQ(version(), c.stored) << c.name;
  }
}

}  // namespace
}  // namespace morvane::testing
