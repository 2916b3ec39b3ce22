// The real program when another program of the user took the Ozon pipe's
// name before it started: its Ozon page names the taken pipe, the browser's
// host (the built program in host mode) refuses the other program, and once
// that has gone the program takes its pipe and the host reaches it.
#include <gtest/gtest.h>

#include "ozon/extension_id.h"
#include "platform/harness.h"
#include "running_program.h"
#include "support/eventually.h"
#include "support/pipe_squatter.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

const std::string kNotRunning = R"({"error":"program_not_found","ok":false,"replyTo":1,"status":"app_not_running"})";

// One framed message through the host, as the browser starts it.
std::string host_reply(const std::string& body) {
  auto r = platform::run_process(program_path(), {"--native-messaging-host"}, native_frame(body));
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  if (!r) return "";
  EXPECT_EQ(r->exit_code, 0);
  auto replies = native_unframe(r->out);
  return replies.size() == 1 ? replies[0] : "";
}

std::string ozon_title(const RunningProgram& program) {
  return program.invoke_json("get_state")["status"]["ozon"]["title"].get<std::string>();
}

TEST(ProgramOzonPipe, AnotherProgramOnTheNameIsNamedRefusedAndReplacedOnceItGoes) {
  TestWorld world;
  PipeSquatter squatter(ozon::kPipeName, world.root());
  ASSERT_TRUE(squatter.running());
  RunningProgram program(world);
  ASSERT_TRUE(eventually([&] { return ozon_title(program) == "Канал расширения занят другой программой"; },
                         wait_limit(std::chrono::seconds(20)), std::chrono::milliseconds(50)));
  const nlohmann::json state = program.invoke_json("get_state");
  const std::string detail = state["status"]["ozon"]["detail"];
  EXPECT_NE(detail.find("\\\\.\\pipe\\tarvik_morvane_ozon_v2"), std::string::npos) << detail;

  const std::string event =
      R"({"event":{"address":"Склад 1, B-7","articleId":"778899","eventId":"e-1","occurredAt":"2024-05-01T10:00:00Z",)"
      R"("shelfAddress":"B-7"},"requestId":1,"type":"event"})";
  EXPECT_EQ(host_reply(event), kNotRunning);
  // The squatter notes each client once it has closed: the host, and here
  // the program's own looks whether the name is live. None sent a byte.
  ASSERT_TRUE(eventually([&] { return !squatter.clients().empty(); }, wait_limit(std::chrono::seconds(10))))
      << "the host did not reach the other program";
  squatter.leave();
  for (const auto& c : squatter.clients()) EXPECT_EQ(c, "client:") << "the other program was sent the acceptance";

  EXPECT_TRUE(eventually([&] { return ozon_title(program) == "Ожидание расширения…"; },
                         wait_limit(std::chrono::seconds(20)), std::chrono::milliseconds(50)));
  std::string reply;
  EXPECT_TRUE(eventually([&] { return (reply = host_reply(R"({"requestId":1,"type":"ping"})")) != kNotRunning; },
                         wait_limit(std::chrono::seconds(20)), std::chrono::milliseconds(50)));
  EXPECT_EQ(reply, R"({"ok":true,"replyTo":1,"status":"connected","version":1})");
}

}  // namespace
}  // namespace morvane::testing
