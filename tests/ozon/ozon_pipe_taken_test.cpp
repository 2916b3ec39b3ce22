// Another program took the pipe's name before the server started (an older
// copy of the program from another folder): the Ozon page says so in the
// program's words while the server keeps trying, and once the other program
// has gone the server takes the name and the page waits for the extension
// again.
#include <gtest/gtest.h>

#include "ozon/ozon_pipe_status.h"
#include "ozon_fixture.h"
#include "support/eventually.h"
#include "support/pipe_squatter.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

constexpr const char* kTaken = "Канал расширения занят другой программой";

class OzonPipeTaken : public OzonPipeFixture {
 protected:
  void SetUp() override {
    squatter_.emplace(kOzonPipeName, world_.root());
    ASSERT_TRUE(squatter_->running());
    OzonPipeFixture::SetUp();
  }
  // Each try looks whether the name is live, which on posix is a client of
  // the squatter's: the program's own pause between tries.
  OzonPipeOptions server_options() const override {
    OzonPipeOptions options = test_options();
    options.retry_delay = OzonPipeOptions{}.retry_delay;
    return options;
  }
  void TearDown() override {
    OzonPipeFixture::TearDown();
    squatter_.reset();
  }
  bool ozon_title_becomes(const std::string& title) {
    return eventually([&] { return ozon_status() && ozon_status()->title == title; },
                      wait_limit(std::chrono::seconds(20)));
  }
  std::optional<PipeSquatter> squatter_;
};

TEST_F(OzonPipeTaken, ThePageNamesTheTakenPipeUntilTheOtherProgramGoes) {
  ASSERT_TRUE(ozon_title_becomes(kTaken));
  const MarketplaceStatus taken = *ozon_status();
  EXPECT_EQ(taken.kind, "error");
  EXPECT_NE(taken.detail.find("\\\\.\\pipe\\tarvik_morvane_ozon_v2"), std::string::npos) << taken.detail;
  ASSERT_TRUE(events_.wait_for("status", 1));
  auto sent = events_named("status");
  ASSERT_EQ(sent.size(), 1u) << "the retries told the page once";
  EXPECT_EQ(sent[0]["status"]["title"], kTaken);

  squatter_->leave();
  ASSERT_TRUE(eventually([&] { return !ozon_status().has_value(); }, wait_limit(std::chrono::seconds(20))))
      << ozon_status()->title;
  EXPECT_EQ(pipe_exchange("{\"type\":\"ping\"}\n"), kConnected);
  ASSERT_TRUE(events_.wait_for("status", 2));
  sent = events_named("status");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1]["status"]["title"], ozon_waiting_status().title);
}

// A label printed from the page while the name was taken is what the page
// shows afterwards: taking the pipe leaves a newer status alone.
TEST_F(OzonPipeTaken, TakingThePipeLeavesANewerStatusAlone) {
  ASSERT_TRUE(ozon_title_becomes(kTaken));
  set_status(*core_, "ozon", make_cell_status("printed", "B-7", "Напечатано", ""));
  squatter_->leave();
  EXPECT_EQ(pipe_exchange("{\"type\":\"ping\"}\n"), kConnected);
  ASSERT_TRUE(ozon_status());
  EXPECT_EQ(ozon_status()->title, "Напечатано");
}

}  // namespace
}  // namespace morvane::testing
