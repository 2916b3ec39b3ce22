// The Windows program when another program of the user took the Ozon pipe's
// name before it started (an older copy from another folder; here
// pipe_squatter, which answers every acceptance "accepted"): the Ozon page
// names the taken pipe, the browser's host refuses the other program (the
// server's program file is not its own) and the extension hears that the
// program does not run; once the other program has gone the program takes
// its pipe, the page waits for the extension again and the host reaches it.
#include <gtest/gtest.h>

#include "ozon/extension_id.h"
#include "program_fixture.h"
#include "support/eventually.h"
#include "support/pipe_squatter.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

class WindowsProgramOzonPipe : public WindowsProgram {};

TEST_F(WindowsProgramOzonPipe, AnotherProgramOnTheNameIsNamedRefusedAndReplacedOnceItGoes) {
  PipeSquatter squatter(ozon::kPipeName, world_.root());
  ASSERT_TRUE(squatter.running());
  start_program();
  ASSERT_TRUE(state_becomes([](const nlohmann::json& s) {
    return s["status"]["ozon"]["title"] == "Канал расширения занят другой программой";
  })) << invoke("get_state").dump();
  const std::string detail = invoke("get_state")["ok"]["status"]["ozon"]["detail"];
  EXPECT_NE(detail.find("\\\\.\\pipe\\tarvik_morvane_ozon_v2"), std::string::npos) << detail;

  const nlohmann::json event = {{"articleId", "778899"},       {"occurredAt", "2024-05-01T10:00:00Z"},
                                {"eventId", "e2e-taken-1"},    {"shelfAddress", "B-7"},
                                {"address", "Склад 1, B-7"},   {"alreadyReceived", false}};
  const nlohmann::json refused =
      host_exchange(beside_this_program("morvane.exe"), {{"type", "event"}, {"requestId", "r-1"}, {"event", event}});
  EXPECT_EQ(refused, (nlohmann::json{{"error", "program_not_found"},
                                     {"ok", false},
                                     {"replyTo", "r-1"},
                                     {"status", "app_not_running"}}));
  // The other program notes its client once the host has hung up, which may
  // be after the host's answer reached us: it is ended once the note is there.
  EXPECT_TRUE(eventually([&] { return !squatter.clients().empty(); }, wait_limit(30s), 20ms));
  squatter.leave();
  const auto clients = squatter.clients();
  ASSERT_EQ(clients.size(), 1u) << "the host did not reach the other program";
  EXPECT_EQ(clients[0], "client:") << "the other program was sent the acceptance";

  EXPECT_TRUE(state_becomes(
      [](const nlohmann::json& s) { return s["status"]["ozon"]["title"] == "Ожидание расширения…"; }))
      << invoke("get_state").dump();
  const nlohmann::json reply = host_exchange_with_program({{"type", "ping"}, {"requestId", 2}});
  EXPECT_EQ(reply, (nlohmann::json{{"ok", true}, {"replyTo", 2}, {"status", "connected"}, {"version", 1}}));
  EXPECT_TRUE(stats_rows().empty()) << "the refused acceptance left a row";
}

}  // namespace
}  // namespace morvane::testing
