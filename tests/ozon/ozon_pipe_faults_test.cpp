// Clients that misbehave on the pipe: silent, endless, not UTF-8. Each is
// dropped without a reply and the next client is served.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ozon_fixture.h"
#include "platform/pipe.h"

namespace morvane::testing {
namespace {

const std::string kPing = "{\"type\":\"ping\"}\n";
const std::string kConnected = "{\"ok\":true,\"status\":\"connected\",\"version\":1}\n";

class OzonPipeFaultsTest : public OzonPipeFixture {
 protected:
  void SetUp() override {
    OzonPipeFixture::SetUp();
    stop_server();
    OzonPipeOptions o = test_options();
    o.idle_timeout = std::chrono::milliseconds(500);
    o.max_line_bytes = 64 * 1024;
    start_server(o);
  }

  static std::unique_ptr<platform::PipeConnection> connect() {
    for (;;) {
      auto conn = platform::pipe_connect(kOzonPipeName);
      if (conn) return std::move(*conn);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Reads until the server closes; what it sent.
  static std::string read_to_end(platform::PipeConnection& conn) {
    std::string got;
    for (;;) {
      auto chunk = conn.read_some(8192);
      if (!chunk || chunk->empty()) return got;
      got += *chunk;
    }
  }
};

TEST_F(OzonPipeFaultsTest, SilentClientIsDroppedAfterTheIdleTimeOut) {
  auto silent = connect();
  EXPECT_EQ(read_to_end(*silent), "");  // closed by the server, no reply
  EXPECT_EQ(pipe_exchange(kPing), kConnected);
}

TEST_F(OzonPipeFaultsTest, HalfALineThenSilenceIsDropped) {
  auto slow = connect();
  ASSERT_TRUE(slow->write_all("{\"type\":").has_value());
  EXPECT_EQ(read_to_end(*slow), "");
  EXPECT_EQ(pipe_exchange(kPing), kConnected);
}

TEST_F(OzonPipeFaultsTest, LineOverTheLimitIsDroppedWithoutAReply) {
  auto flood = connect();
  std::string big = "\"" + std::string(64 * 1024, 'x');
  // The server may close while we still write; that is the point.
  (void)flood->write_all(big);
  EXPECT_EQ(read_to_end(*flood), "");
  EXPECT_FALSE(contact_seen());
  EXPECT_EQ(pipe_exchange(kPing), kConnected);
}

TEST_F(OzonPipeFaultsTest, LineAtTheLimitIsRead) {
  std::string line = "{\"type\":\"ping\",\"pad\":\"";
  line += std::string(64 * 1024 - line.size() - 3, 'p') + "\"}\n";
  ASSERT_EQ(line.size(), 64u * 1024u);
  EXPECT_EQ(pipe_exchange(line), kConnected);
}

TEST_F(OzonPipeFaultsTest, LineThatIsNotUtf8GetsNoReply) {
  EXPECT_EQ(pipe_exchange("{\"type\":\"ping\",\"x\":\"\xC3\x28\"}\n"), "");
  EXPECT_FALSE(contact_seen());
  EXPECT_EQ(pipe_exchange(kPing), kConnected);
}

}  // namespace
}  // namespace morvane::testing
