// Commands over the real bridge: answers and errors as the handlers give them,
// inline commands one at a time in arrival order on the main loop, task
// commands off it.
#include <gtest/gtest.h>

#include "shell/bridge_fixture.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

TEST(BridgeInvoke, AnswersResultsAndErrorsUnchanged) {
  testing::BridgeFixture f;
  struct Case {
    nlohmann::json request;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {{{"cmd", "echo"}, {"args", {{"x", "é"}}}}, 200, R"({"ok":{"x":"é"}})"},
      {{{"cmd", "echo"}}, 200, R"({"ok":{}})"},
      {{{"cmd", "ordered_keys"}}, 200, R"({"ok":{"b":1,"a":2}})"},
      {{{"cmd", "fail"}}, 200, R"({"err":"Не удалось: тест"})"},
      {{{"cmd", "nope"}}, 404, R"({"err":"command not found: nope"})"},
      {{{"cmd", 5}}, 400, R"({"err":"\"cmd\" must be a text"})"},
      {{{"cmd", "echo"}, {"args", 3}}, 400, R"({"err":"\"args\" must be an object"})"},
  };
  for (const auto& c : cases) {
    auto res = f.post("/invoke", c.request);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << c.request;
    EXPECT_EQ(res->body, c.body) << c.request;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  }
  auto bad = f.client()->Post("/invoke", f.token_header(), "{not json", "application/json");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

TEST(BridgeInvoke, InlineOnTheMainLoopAndTasksOnThePool) {
  testing::BridgeFixture f;
  EXPECT_EQ(f.post("/invoke", {{"cmd", "where"}})->body, R"({"ok":{"main":true}})");
  EXPECT_EQ(f.post("/invoke", {{"cmd", "task_where"}})->body, R"({"ok":{"main":false}})");
}

TEST(BridgeInvoke, TaskCommandsAnswerWhileTheMainLoopIsBusy) {
  testing::BridgeFixture f;
  f.gate_open = false;
  std::thread blocked([&] { f.post("/invoke", {{"cmd", "wait_gate"}}); });
  while (f.posted < 1) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(f.post("/invoke", {{"cmd", "task_where"}})->body, R"({"ok":{"main":false}})");
  f.gate_open = true;
  blocked.join();
}

TEST(BridgeInvoke, InlineCommandsRunOneAtATimeInArrivalOrder) {
  testing::BridgeFixture f;
  f.gate_open = false;
  std::vector<std::thread> callers;
  callers.emplace_back([&] { f.post("/invoke", {{"cmd", "wait_gate"}}); });
  // Each call reaches the main loop's queue before the next one is sent.
  for (int n = 1; n <= 6; ++n) {
    while (f.posted < n) std::this_thread::sleep_for(1ms);
    callers.emplace_back([&, n] { f.post("/invoke", {{"cmd", "record"}, {"args", {{"n", n}}}}); });
  }
  while (f.posted < 7) std::this_thread::sleep_for(1ms);
  f.gate_open = true;
  for (auto& t : callers) t.join();
  EXPECT_EQ(f.recorded, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // Many callers at once never overlap on the main loop.
  std::vector<std::thread> burst;
  for (int t = 0; t < 8; ++t)
    burst.emplace_back([&] {
      for (int k = 0; k < 25; ++k) f.post("/invoke", {{"cmd", "record"}, {"args", {{"n", 0}}}});
    });
  for (auto& t : burst) t.join();
  EXPECT_EQ(f.ran, 6 + 200);
  EXPECT_FALSE(f.overlap);
}

}  // namespace
}  // namespace morvane
