// End to end: the browser's framing into the relay, relayed over the pipe to
// the server running here, and back. The relay runs in this process: it
// passes a message only to a server that is its own program file, and the
// server here is this test program (the built program relaying to the built
// program is the app suite's and the Windows program's story).
#include <gtest/gtest.h>

#include <chrono>

#include "ozon/native_host.h"
#include "ozon_fixture.h"
#include "platform/harness.h"
#include "support/program.h"

namespace morvane::testing {
namespace {

class OzonRelayTest : public OzonPipeFixture {
 protected:
  // The relay does not retry, so each run starts once the server's next
  // instance waits for a client.
  void wait_for_instance() {
    EXPECT_TRUE(platform::pipe_wait_instance(kOzonPipeName, std::chrono::seconds(30)))
        << "no instance of the pipe waits for the relay";
  }

  // One message as the browser frames it, through the relay until its input
  // ends; its one reply body.
  std::string relay(const std::string& body) {
    wait_for_instance();
    const std::string input = native_frame(body);
    std::size_t read = 0;
    std::string output;
    const NativeHostIo io{[&](std::size_t n) -> platform::OsResult<std::string> {
                            std::string part = input.substr(read, n);
                            read += part.size();
                            return part;
                          },
                          [&](std::string_view bytes) -> platform::OsResult<void> {
                            output += bytes;
                            return {};
                          }};
    EXPECT_EQ(native_host_serve(io), 0);
    auto replies = native_unframe(output);
    EXPECT_EQ(replies.size(), 1u);
    return replies.empty() ? "" : replies[0];
  }
};

TEST_F(OzonRelayTest, RepliesReachTheBrowserWithReplyTo) {
  struct RelayCase {
    const char* name;
    std::string body;
    std::string reply;
  };
  const RelayCase cases[] = {
      {"hello", R"({"type":"hello","requestId":7})", R"({"ok":true,"replyTo":7,"status":"connected","version":1})"},
      {"ping without id", R"({"type":"ping"})", R"({"ok":true,"status":"connected","version":1})"},
      {"empty object", "{}", R"({"error":"unknown_type","ok":false,"status":"bad_request"})"},
      {"array", "[1]", R"({"error":"unknown_type","ok":false,"status":"bad_request"})"},
      {"bad field", R"({"type":"event","requestId":"r","event":{"articleId":"x"}})",
       R"({"error":"Некорректный articleId","ok":false,"replyTo":"r","status":"bad_request"})"},
      {"too deep", std::string(129, '[') + std::string(129, ']'),
       R"({"error":"recursion limit exceeded at line 1 column 129","ok":false,"status":"bad_request"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(relay(c.body), c.reply) << c.name;
}

// The relay answers a body it cannot read with the pipe reader's own text, so
// the same bytes must give the same reply at both ends; columns count
// characters, so text before the fault that is not ASCII moves them alike.
TEST_F(OzonRelayTest, BadRequestsReadTheSameAtBothEnds) {
  struct SameCase {
    const char* name;
    std::string line;  // sent as the relay's body and as the pipe's line
    std::string error;
  };
  const SameCase cases[] = {
      {"Cyrillic before the fault", "{\"a\":\"ééé\" x}\n", "; expected '}' at line 1 column 12"},
      {"text after the value", "{\"адрес\":\"Склад\"}\tж\n", " at line 1 column 19"},
      {"four-byte character", "[\"\U0001F600\",]\n", " at line 1 column 6"},
      {"byte order mark", "\xEF\xBB\xBF{\"type\":\"ping\"}\n", "unexpected byte order mark at line 1 column 1"},
      {"too deep after Cyrillic", "[\"ёж\"," + std::string(128, '[') + std::string(128, ']') + "]\n",
       "recursion limit exceeded at line 1 column 134"},
  };
  for (const auto& c : cases) {
    const std::string from_relay = relay(c.line);
    std::string from_pipe = pipe_exchange(c.line);
    EXPECT_TRUE(from_pipe.ends_with("\n")) << c.name << ": " << from_pipe;
    if (from_pipe.ends_with("\n")) from_pipe.pop_back();
    EXPECT_EQ(from_relay, from_pipe) << c.name;
    Json reply = Json::parse(from_relay, nullptr, false);
    EXPECT_EQ(reply.value("status", ""), "bad_request") << c.name << ": " << from_relay;
    EXPECT_TRUE(reply.value("error", "").ends_with(c.error)) << c.name << ": " << from_relay;
  }
}

TEST_F(OzonRelayTest, EventThroughTheRelayIsQueued) {
  Json message = event_message(valid_event("relay-1"));
  message["requestId"] = 42;
  message["extensionVersion"] = "3.0.1";
  EXPECT_EQ(relay(message.dump()), R"({"accepted":true,"ok":true,"replyTo":42,"status":"connected"})");
  auto jobs = take_jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].cell, "A-12");
  std::lock_guard lock(core_->ozon_extension_version.mutex);
  EXPECT_EQ(core_->ozon_extension_version.value, "3.0.1");
}

}  // namespace
}  // namespace morvane::testing
