// Commands over the real bridge: answers and errors as the handlers give them,
// inline commands one at a time in arrival order on the main loop, task
// commands off it.
#include <gtest/gtest.h>

#include "bridge/bridge_fixture.h"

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

// Bodies go through the program's one JSON reader: its errors are the answer,
// a key given twice at any depth is refused, and nesting beyond its limit is an
// error for every command instead of a stack overflow.
TEST(BridgeInvoke, BodiesAreReadByTheOneReader) {
  testing::BridgeFixture f;
  auto raw = [&](const std::string& body) {
    return f.client()->Post("/invoke", f.token_header(), body, "application/json");
  };
  struct Case {
    const char* name;
    std::string body;
    std::string err;
  };
  const Case cases[] = {
      {"repeated_cmd", R"({"cmd":"record","cmd":"fail","args":{"n":1}})", "the request repeats the key /cmd"},
      {"repeated_in_args", R"({"cmd":"record","args":{"n":1,"n":2}})", "the request repeats the key /args/n"},
      {"not_json", "{not json",
       "syntax error while parsing object key - invalid literal; last read: '{no'; expected string literal at line 1 "
       "column 3"},
      {"trailing", R"({"cmd":"record"} x)",
       "syntax error while parsing value - invalid literal; last read: '\"record\"} x'; expected end of input at line 1 "
       "column 18"},
  };
  for (const auto& c : cases) {
    auto res = raw(c.body);
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, 400) << c.name;
    EXPECT_EQ(nlohmann::json::parse(res->body).at("err"), c.err) << c.name;
  }
  EXPECT_EQ(f.ran, 0);

  const std::size_t levels = 200'000;
  const std::string deep = std::string(levels, '[') + std::string(levels, ']');
  for (const char* cmd : {"echo", "record", "task_where"}) {
    const std::string head = std::string(R"({"cmd":")") + cmd + R"(","args":{"a":)";
    auto res = raw(head + deep + "}}");
    ASSERT_TRUE(res) << cmd;
    EXPECT_EQ(res->status, 400) << cmd;
    // The two objects open levels 1 and 2; the 127th bracket would be 129.
    EXPECT_EQ(nlohmann::json::parse(res->body).at("err"),
              "recursion limit exceeded at line 1 column " + std::to_string(head.size() + 127))
        << cmd;
  }
  auto top = raw(deep);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->status, 400);
  // Within the limit a nested argument reaches its command whole.
  const std::string nested = std::string(100, '[') + std::string(100, ']');
  auto echoed = raw(R"({"cmd":"echo","args":{"a":)" + nested + "}}");
  ASSERT_TRUE(echoed);
  EXPECT_EQ(echoed->body, R"({"ok":{"a":)" + nested + "}}");
  EXPECT_EQ(f.ran, 0);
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
