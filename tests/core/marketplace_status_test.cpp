/*
 * Checks the JSON form of a marketplace status and what a status change leaves behind. A sink set
 * on the core records each event as text; set_status then sends its event and stores the status
 * under the marketplace name, and the test compares both. Because text is compared rather than
 * JSON values, the order of the keys is part of what is fixed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "core/marketplace_status.h"
#include "support/core_harness.h"

namespace morvane {
namespace {

// Keeps each event as the text its payload writes, which is what reaches the page.
class TextSink : public EventSink {
 public:
  bool emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(event), payload.dump());
    return true;
  }
  std::vector<std::pair<std::string, std::string>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> events_;
};

const MarketplaceStatus kPrinted{"printed", "5", "T", "D", "09:04:59"};

// The library's default JSON type sorts its keys, while ordered_json keeps the order of insertion,
// so one conversion gives two texts.
TEST(StatusJson, EachJsonTypeWritesItsOwnMemberOrder) {
  EXPECT_EQ(status_to_json(kPrinted).dump(),
            R"({"at":"09:04:59","cell":"5","detail":"D","kind":"printed","title":"T"})");
  EXPECT_EQ(status_to_json<nlohmann::ordered_json>(kPrinted).dump(),
            R"({"kind":"printed","cell":"5","title":"T","detail":"D","at":"09:04:59"})");
}

TEST(SetStatus, StoresTheStatusAndSendsItsEventWithKeysInByteOrder) {
  auto core = make_core(CoreInit{});
  auto sink = std::make_shared<TextSink>();
  core->app.set(sink);

  // The sink has to be set before this call, or the event would not be recorded.
  set_status(*core, "wb", kPrinted);

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"status",
       R"({"marketplace":"wb","status":{"at":"09:04:59","cell":"5","detail":"D","kind":"printed","title":"T"}})"}};
  EXPECT_EQ(sink->events(), expected);
  std::lock_guard lock(core->status.mutex);
  EXPECT_EQ(core->status.value.at("wb"), kPrinted);
}

}  // namespace
}  // namespace morvane
