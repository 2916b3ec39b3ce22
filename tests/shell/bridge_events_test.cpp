// Events over the real bridge: listen and unlisten, delivery to every stream
// in emit order from several threads, and a client that stops reading being
// dropped while the others keep receiving and emit never waits for it.
#include <gtest/gtest.h>

#include "shell/bridge_fixture.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

std::uint64_t listen(testing::BridgeFixture& f, const std::string& event) {
  auto res = f.post("/listen", {{"event", event}});
  return nlohmann::json::parse(res->body).at("ok").get<std::uint64_t>();
}

TEST(BridgeEvents, ListenedEventsReachEveryStreamUntilUnlistened) {
  testing::BridgeFixture f;
  testing::EventReader a(f.port(), f.bridge().token()), b(f.port(), f.bridge().token());
  ASSERT_TRUE(a.wait_open());
  ASSERT_TRUE(b.wait_open());
  auto id1 = listen(f, "status");
  auto id2 = listen(f, "queue");
  EXPECT_NE(id1, id2);
  f.bridge().emit("status", {{"marketplace", "wb"}, {"text", "строка\nвторая"}});
  f.bridge().emit("not-listened", 1);
  f.bridge().emit("queue", 3);
  auto un = f.post("/unlisten", {{"event", "queue"}, {"id", id2}});
  EXPECT_EQ(un->body, R"({"ok":null})");
  f.bridge().emit("queue", 4);
  f.bridge().emit("status", nullptr);
  for (auto* r : {&a, &b}) {
    ASSERT_TRUE(r->wait_count(3));
    auto got = r->events();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].event, "status");
    EXPECT_EQ(got[0].payload["text"], "строка\nвторая");
    EXPECT_EQ(got[1].event, "queue");
    EXPECT_EQ(got[1].payload, 3);
    EXPECT_EQ(got[2].event, "status");
    EXPECT_TRUE(got[2].payload.is_null());
  }
}

TEST(BridgeEvents, UnlistenNeedsTheMatchingEventName) {
  testing::BridgeFixture f;
  testing::EventReader r(f.port(), f.bridge().token());
  ASSERT_TRUE(r.wait_open());
  auto id = listen(f, "queue");
  f.post("/unlisten", {{"event", "status"}, {"id", id}});
  f.bridge().emit("queue", 1);
  ASSERT_TRUE(r.wait_count(1));
  EXPECT_EQ(f.post("/listen", {{"event", 5}})->status, 400);
  EXPECT_EQ(f.post("/unlisten", {{"event", "queue"}, {"id", "x"}})->status, 400);
}

TEST(BridgeEvents, EmitsFromSeveralThreadsArriveInEmitOrder) {
  testing::BridgeFixture f;
  testing::EventReader r(f.port(), f.bridge().token());
  ASSERT_TRUE(r.wait_open());
  listen(f, "n");
  std::mutex order;
  int next = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int k = 0; k < 250; ++k) {
        std::lock_guard lock(order);  // the numbering is the emit order
        f.bridge().emit("n", next++);
      }
    });
  for (auto& t : threads) t.join();
  ASSERT_TRUE(r.wait_count(1000));
  auto got = r.events();
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(got[k].payload, k);
}

TEST(BridgeEvents, AStalledClientIsDroppedWhileOthersKeepReceiving) {
  testing::BridgeFixture f;
  testing::EventReader live(f.port(), f.bridge().token());
  testing::EventReader stalled(f.port(), f.bridge().token(), /*stall=*/true);
  ASSERT_TRUE(live.wait_open());
  ASSERT_TRUE(stalled.wait_open());
  listen(f, "big");
  const std::string filler(32 * 1024, 'x');
  std::size_t sent = 0;
  // Socket buffers take the first megabytes; then the stalled client's queue
  // fills to its limit and the bridge lets it go.
  while (f.bridge().dropped_streams() == 0 && sent < 4096) {
    f.bridge().emit("big", {{"n", sent}, {"fill", filler}});
    ++sent;
    ASSERT_TRUE(live.wait_count(sent)) << "the live client fell behind at " << sent;
  }
  EXPECT_EQ(f.bridge().dropped_streams(), 1u);
  EXPECT_EQ(f.bridge().open_streams(), 1u);
  f.bridge().emit("big", {{"n", sent}, {"fill", ""}});
  ASSERT_TRUE(live.wait_count(sent + 1));
  stalled.release();
  EXPECT_TRUE(stalled.wait_ended());
  EXPECT_LT(stalled.events().size(), sent);
}

}  // namespace
}  // namespace morvane
