// The native-messaging relay: framing and exit codes through the real
// program, and the relay's replies against a scripted peer on the real pipe.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ozon/extension_id.h"
#include "ozon/native_host.h"
#include "platform/harness.h"
#include "platform/pipe.h"
#include "platform/pipe_faults.h"
#include "platform/pipe_server.h"
#include "support/case_name.h"
#include "support/eventually.h"
#include "support/pipe_squatter.h"
#include "support/program.h"
#include "support/test_world.h"
#include "support/wait_limits.h"

namespace morvane {
namespace {

using nlohmann::json;

platform::ProcessResult host(const std::string& input) {
  auto r = platform::run_process(testing::program_path(), {"--native-messaging-host"}, input);
  EXPECT_TRUE(r);
  return r ? *r : platform::ProcessResult{};
}

std::string le32(std::uint32_t n) { return testing::native_frame(std::string()).replace(0, 4, [&] {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return s;
}()); }

TEST(NativeHostMode, DetectedFromTheCommandLine) {
  const std::string origin = ozon::kExtensionOrigin;
  const std::string bare = origin.substr(0, origin.size() - 1);
  EXPECT_TRUE(is_native_host_invocation({"morvane", "a", "--native-messaging-host"}));
  EXPECT_TRUE(is_native_host_invocation({"--native-messaging-host"}));
  EXPECT_TRUE(is_native_host_invocation({"morvane", origin}));
  EXPECT_TRUE(is_native_host_invocation({"morvane", bare}));
  EXPECT_TRUE(is_native_host_invocation({"morvane", origin + "//", "x"}));
  EXPECT_FALSE(is_native_host_invocation({"morvane", "x", origin}));
  EXPECT_FALSE(is_native_host_invocation({origin}));
  std::string upper = origin;
  upper[20] = static_cast<char>(upper[20] - 32);
  EXPECT_FALSE(is_native_host_invocation({"morvane", upper}));
  EXPECT_FALSE(is_native_host_invocation({"morvane", "--autostart"}));
}

struct Framing {
  const char* name;
  std::string input;
  int exit_code;
};

void PrintTo(const Framing& c, std::ostream* os) {
  *os << testing::shown(c.input) << " -> exit code " << c.exit_code;
}

class NativeHostFraming : public ::testing::TestWithParam<Framing> {};

TEST_P(NativeHostFraming, EndsWithItsCode) {
  testing::TestWorld world(false);
  EXPECT_EQ(host(GetParam().input).exit_code, GetParam().exit_code);
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeHostFraming,
                         ::testing::Values(Framing{"NoInputEndsCleanly", "", 0},
                                           Framing{"CutLengthEndsCleanly", std::string("\x02\x00", 2), 0},
                                           Framing{"ZeroLength", le32(0), 2}, Framing{"CutBody", le32(1), 2},
                                           Framing{"LengthOverOneMebibyte", le32(1048577), 2},
                                           Framing{"BodyShorterThanLength", le32(10) + "{}", 3}),
                         testing::CaseName());

TEST(NativeHost, WithoutTheProgramEveryRequestIsAnsweredNotRunning) {
  testing::TestWorld world(false);
  auto r = host(testing::native_frame(R"({"requestId":7,"type":"ping"})") + testing::native_frame("[1]") +
                testing::native_frame(R"({"requestId":null})"));
  EXPECT_EQ(r.exit_code, 0);
  auto replies = testing::native_unframe(r.out);
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0], R"({"error":"program_not_found","ok":false,"replyTo":7,"status":"app_not_running"})");
  EXPECT_EQ(replies[1], R"({"error":"program_not_found","ok":false,"status":"app_not_running"})");
  EXPECT_EQ(replies[2], R"({"error":"program_not_found","ok":false,"replyTo":null,"status":"app_not_running"})");
}

TEST(NativeHost, LargestLengthIsAccepted) {
  testing::TestWorld world(false);
  std::string body = "\"" + std::string(1048574, 'a') + "\"";
  auto r = host(testing::native_frame(body));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(testing::native_unframe(r.out).size(), 1u);
}

// A peer on the pipe that answers each connection with the next scripted
// reply (bytes as written) and records the request lines.
class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::vector<std::string> replies) : replies_(std::move(replies)) {
    thread_ = std::thread([this] { serve(); });
    // The relay does not wait for a busy pipe: be listening before it runs.
    EXPECT_TRUE(testing::eventually([this] { return listening_.load(); })) << "the scripted peer never listened";
  }
  ~ScriptedPeer() { join(); }
  // Waits until every scripted reply is given.
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  std::vector<std::string> requests;

 private:
  void serve() {
    for (const auto& reply : replies_) {
      auto inst = platform::pipe_create_instance(ozon::kPipeName, {});
      if (!inst) return;
      listening_ = true;
      if (!(*inst)->connect()) return;
      std::string line;
      while (line.find('\n') == std::string::npos) {
        auto chunk = (*inst)->read_some(4096);
        if (!chunk || chunk->empty()) break;
        line += *chunk;
      }
      requests.push_back(line);
      (void)(*inst)->write_all(reply);
      // The relay closes once it has the reply line; one without its line
      // feed it reads to the end of the stream, which the disconnect makes.
      if (reply.find('\n') != std::string::npos) (void)(*inst)->wait_for_close();
      (void)(*inst)->disconnect();
    }
  }
  std::vector<std::string> replies_;
  std::atomic<bool> listening_{false};
  std::thread thread_;
};

TEST(NativeHostRelay, ForwardsCompactSortedAndReserializesTheReply) {
  testing::TestWorld world(false);
  ScriptedPeer peer({"{ \"status\" : \"connected\", \"ok\": true, \"replyTo\": 1 }\nleftover"});
  std::string reply = native_host_reply(R"( {"type":"hello","requestId":"r1","b":{"z":1,"a":2}} )");
  EXPECT_EQ(reply, R"({"ok":true,"replyTo":"r1","status":"connected"})");
  ASSERT_EQ(peer.requests.size(), 1u);
  EXPECT_EQ(peer.requests[0], "{\"b\":{\"a\":2,\"z\":1},\"requestId\":\"r1\",\"type\":\"hello\"}\n");
}

TEST(NativeHostRelay, BadOrMissingReplyLinesAreBadResponses) {
  testing::TestWorld world(false);
  // One peer per request: the relay never waits for the next pipe instance.
  for (const std::string& line : {std::string(), std::string("not json\n"),
                                  "{\"ok\":true}" + std::string(1100000, ' ') + "\n"}) {
    ScriptedPeer peer({line});
    EXPECT_EQ(native_host_reply(R"({"requestId":1})"), R"({"ok":false,"replyTo":1,"status":"bad_response"})")
        << line.substr(0, 20);
  }
}

// A pipe name is the machine's: an account that made it first is answered
// as if the program were not running, and gets nothing of the request.
TEST(NativeHostRelay, AServerOfAnotherUserIsNotTheProgram) {
  testing::TestWorld world(false);
  ScriptedPeer peer({"{\"ok\":true,\"status\":\"connected\"}\n"});
  {
    platform::ForeignPipeServer other_account;
    EXPECT_EQ(native_host_reply(R"({"requestId":1,"type":"ping"})"),
              R"({"error":"program_not_found","ok":false,"replyTo":1,"status":"app_not_running"})");
  }
  peer.join();
  EXPECT_EQ(peer.requests, std::vector<std::string>{""});
}

// Nor is another program of this user that took the name first (an older
// copy from another folder): it would say "accepted" to every acceptance
// while nothing prints. It gets nothing, and the extension hears that the
// program does not run.
TEST(NativeHostRelay, AnotherProgramServingThePipeIsNotTheProgram) {
  testing::TestWorld world(false);
  testing::PipeSquatter squatter(ozon::kPipeName, world.root());
  ASSERT_TRUE(squatter.running());
  const std::string event =
      R"({"event":{"address":"A","articleId":"1","eventId":"e","occurredAt":"t","shelfAddress":"A"},)"
      R"("requestId":2,"type":"event"})";
  EXPECT_EQ(native_host_reply(R"({"requestId":1,"type":"ping"})"),
            R"({"error":"program_not_found","ok":false,"replyTo":1,"status":"app_not_running"})");
  EXPECT_EQ(native_host_reply(event),
            R"({"error":"program_not_found","ok":false,"replyTo":2,"status":"app_not_running"})");
  // What the squatter answers anyone else, once its next instance waits.
  platform::OsResult<std::unique_ptr<platform::PipeConnection>> other = std::unexpected(platform::OsError{});
  ASSERT_TRUE(testing::eventually([&] { return (other = platform::pipe_connect(ozon::kPipeName)).has_value(); },
                                  testing::wait_limit(std::chrono::seconds(10))));
  ASSERT_TRUE((*other)->write_all("{\"type\":\"ping\"}\n"));
  EXPECT_EQ((*other)->read_some(8192).value_or(""), "{\"accepted\":true,\"ok\":true,\"status\":\"connected\"}\n");
  other->reset();
  squatter.leave();
  // The relay met the squatter at least once (the second request may have
  // come between two of its instances) and sent it nothing.
  auto clients = squatter.clients();
  ASSERT_GE(clients.size(), 2u);
  EXPECT_EQ(clients.back(), "client:{\"type\":\"ping\"}");
  clients.pop_back();
  for (const auto& c : clients) EXPECT_EQ(c, "client:") << "the relay sent the squatter something";
}

TEST(NativeHostRelay, ANonUtf8ReplyMeansNotRunning) {
  testing::TestWorld world(false);
  ScriptedPeer peer({"\"\xff\"\n"});
  EXPECT_EQ(native_host_reply("{}"), R"({"error":"program_not_found","ok":false,"status":"app_not_running"})");
}

struct BadBody {
  const char* name;
  std::string body;
  std::string error_part;
};

void PrintTo(const BadBody& c, std::ostream* os) {
  *os << testing::shown(c.body) << " -> error with " << testing::shown(c.error_part);
}

class NativeHostBadRequest : public ::testing::TestWithParam<BadBody> {};

TEST_P(NativeHostBadRequest, IsRefusedWithoutUsingThePipe) {
  testing::TestWorld world(false);
  json reply = json::parse(native_host_reply(GetParam().body));
  EXPECT_EQ(reply["status"], "bad_request");
  EXPECT_EQ(reply["ok"], false);
  EXPECT_FALSE(reply.contains("replyTo"));
  EXPECT_NE(reply["error"].get<std::string>().find(GetParam().error_part), std::string::npos) << reply.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NativeHostBadRequest,
    ::testing::Values(BadBody{"TextAfterTheValue", R"({"requestId":1} x)", " at line 1 column 17"},
                      BadBody{"ByteOrderMark", "\xEF\xBB\xBF{}", " at line 1 column 1"},
                      BadBody{"NotUtf8", "\"\xff\"", " at line 1 column"},
                      BadBody{"NestedDeeperThan128", std::string(200, '[') + std::string(200, ']'),
                              "recursion limit exceeded at line 1 column 129"}),
    testing::CaseName());

}  // namespace
}  // namespace morvane
