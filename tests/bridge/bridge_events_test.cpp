// Events over the real bridge: listen and unlisten, delivery to every stream
// in emit order from several threads, and a client that stops reading being
// dropped while the others keep receiving and emit never waits for it.
#include <gtest/gtest.h>

#include "bridge/bridge_fixture.h"
#include "bridge/event_streams.h"
#include "support/eventually.h"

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
  listen(f, "queue");
  std::mutex order;
  int next = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int k = 0; k < 250; ++k) {
        std::lock_guard lock(order);  // the numbering is the emit order
        f.bridge().emit("queue", next++);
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
  listen(f, "update-progress");
  const std::string filler(32 * 1024, 'x');
  std::size_t sent = 0;
  // Socket buffers take the first megabytes; then the stalled client's queue
  // fills to its limit and the bridge lets it go.
  while (f.bridge().dropped_streams() == 0 && sent < 4096) {
    f.bridge().emit("update-progress", {{"n", sent}, {"fill", filler}});
    ++sent;
    ASSERT_TRUE(live.wait_count(sent)) << "the live client fell behind at " << sent;
  }
  EXPECT_EQ(f.bridge().dropped_streams(), 1u);
  EXPECT_EQ(f.bridge().open_streams(), 1u);
  f.bridge().emit("update-progress", {{"n", sent}, {"fill", ""}});
  ASSERT_TRUE(live.wait_count(sent + 1));
  stalled.release();
  EXPECT_TRUE(stalled.wait_ended());
  EXPECT_LT(stalled.events().size(), sent);
}

// Only the program's events may be listened to, so a name is never kept
// beyond those five; the number of subscriptions is bounded, the oldest going
// first, and what is listened to still arrives.
TEST(BridgeEvents, OnlyTheProgramsEventsAndABoundedNumberOfSubscriptions) {
  testing::BridgeFixture f;
  for (const std::string name : {"status", "queue", "stats-changed", "update", "update-progress"})
    EXPECT_EQ(f.post("/listen", {{"event", name}})->status, 200) << name;
  for (const std::string& name : {std::string("tick"), std::string(""), std::string(500'000, 'e')}) {
    auto res = f.post("/listen", {{"event", name}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(nlohmann::json::parse(res->body).at("err"), "unknown event: " + name);
  }
  EXPECT_EQ(f.post("/unlisten", {{"event", "tick"}, {"id", 1}})->status, 400);

  testing::EventReader r(f.port(), f.bridge().token());
  ASSERT_TRUE(r.wait_open());
  for (int k = 0; k < 300; ++k) ASSERT_EQ(f.post("/listen", {{"event", "queue"}})->status, 200);
  f.bridge().emit("queue", 1);
  ASSERT_TRUE(r.wait_count(1));
}

TEST(EventStreams, KeepAtMostTheirLimitOfSubscriptionsDroppingTheOldest) {
  bridge::EventStreams streams(1 << 20, 4);
  auto client = streams.open();
  streams.next(client, 0ms);  // the opening comment
  auto first = streams.listen("status");
  for (int k = 0; k < 9; ++k) streams.listen("queue");
  EXPECT_EQ(streams.subscription_count(), 4u);
  streams.emit("status", 1);  // its one subscription went first
  streams.emit("queue", 2);
  EXPECT_EQ(*streams.next(client, 0ms), "event: queue\ndata: 2\n\n");
  streams.unlisten("status", first);  // gone already: nothing happens
  EXPECT_EQ(streams.subscription_count(), 4u);
  EXPECT_EQ(*streams.next(client, 0ms), "");  // nothing within the wait
}

// A stream whose client went away frees its connection within moments, not
// at the next keep-alive comment.
TEST(BridgeEvents, AStreamWhoseClientWentEndsPromptly) {
  testing::BridgeFixture f;
  auto reader = std::make_unique<testing::EventReader>(f.port(), f.bridge().token());
  ASSERT_TRUE(reader->wait_open());
  EXPECT_EQ(f.bridge().open_streams(), 1u);
  reader.reset();
  EXPECT_TRUE(testing::eventually([&] { return f.bridge().open_streams() == 0; }, 8s, 10ms));
}

}  // namespace
}  // namespace morvane
