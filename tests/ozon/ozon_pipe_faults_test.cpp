// Clients that misbehave on the pipe: silent, endless, not UTF-8. Each is
// dropped without a reply and the next client is served.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "ozon_fixture.h"
#include "platform/harness.h"
#include "platform/pipe.h"
#include "support/eventually.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

const std::string kPing = "{\"type\":\"ping\"}\n";

class OzonPipeFaultsTest : public OzonPipeFixture {
 protected:
  void SetUp() override {
    OzonPipeFixture::SetUp();
    stop_server();
    OzonPipeOptions o = test_options();
    // Short, so the clients that misbehave are let go soon; long enough for a
    // good client's whole exchange on a loaded machine, which must fit in it.
    o.request_deadline = wait_limit(std::chrono::seconds(2));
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

  // The same, giving up after `limit`: null then.
  static std::unique_ptr<platform::PipeConnection> connect_within(std::chrono::milliseconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    for (;;) {
      auto conn = platform::pipe_connect(kOzonPipeName);
      if (conn) return std::move(*conn);
      if (std::chrono::steady_clock::now() > give_up) return nullptr;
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

// The reply of a client that never reads waits for it only until its
// deadline, and the next client is served meanwhile.
TEST_F(OzonPipeFaultsTest, AClientThatNeverReadsHoldsNobodyUp) {
  auto deaf = connect();
  ASSERT_TRUE(deaf->write_all(kPing).has_value());
  ASSERT_TRUE(eventually([&] { return contact_seen(); }));
  EXPECT_EQ(pipe_exchange(kPing), kConnected);
  // Let go at its deadline: its reply may still be there to read (a socket
  // keeps it), then the end of the stream.
  auto ended = std::async(std::launch::async, [&] { return read_to_end(*deaf); });
  EXPECT_EQ(ended.wait_for(wait_limit(std::chrono::seconds(10))), std::future_status::ready);
}

// Silent clients each hold an instance until their deadline, here an hour:
// the next client is served while they all still hold theirs, so its answer
// cannot have waited for one of them to go.
TEST_F(OzonPipeFaultsTest, SixtyFourSilentClientsLeaveRoomForTheNext) {
  stop_server();
  OzonPipeOptions o = test_options();
  o.request_deadline = std::chrono::hours(1);
  start_server(o);
  std::vector<std::unique_ptr<platform::PipeConnection>> silent;
  for (int i = 0; i < 64; ++i) {
    auto conn = connect_within(wait_limit(std::chrono::seconds(10)));
    ASSERT_TRUE(conn) << "silent client " << i << " finds no instance";
    silent.push_back(std::move(conn));
  }
  EXPECT_EQ(pipe_exchange(kPing), kConnected);
  silent.clear();  // their ends close, so the server's stop does not wait the hour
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

TEST_F(OzonPipeFaultsTest, TricklingClientLosesThePipeAtTheDeadline) {
  auto slow = connect();
  // One byte every 100 ms never waits out a per-read time-out; the whole
  // exchange's deadline still ends it, while others are served. The trickle
  // goes on until the server lets go (an hour is only the safety net).
  std::atomic<bool> cut{false};
  std::thread trickle([&] {
    for (int i = 0; i < 36000; ++i) {
      if (!slow->write_all(" ")) {
        cut = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  EXPECT_EQ(pipe_exchange(kPing), kConnected);
  trickle.join();
  EXPECT_TRUE(cut) << "the trickling client kept the pipe past the deadline";
}

// How one of many simultaneous clients fared.
enum class Outcome { served, refused, reset };

Outcome exchange_once(const std::string& line) {
  auto conn = platform::pipe_connect(kOzonPipeName);
  if (!conn) return Outcome::refused;
  if (!(*conn)->write_all(line)) return Outcome::refused;
  std::string reply;
  for (;;) {
    auto chunk = (*conn)->read_some(8192);
    if (!chunk || chunk->empty()) break;
    reply += *chunk;
    if (reply.find('\n') != std::string::npos) break;
  }
  return reply == kConnected ? Outcome::served : Outcome::reset;
}

// A client is served or refused at once, as on Windows; none is taken and
// then dropped without its reply (the relay would answer "bad_response" for
// an event that was never handled).
TEST_F(OzonPipeFaultsTest, SimultaneousClientsAreServedOrRefusedNeverReset) {
  int served = 0, refused = 0, reset = 0;
  for (int round = 0; round < 10; ++round) {
    std::vector<std::thread> clients;
    std::vector<Outcome> outcomes(20);
    for (std::size_t i = 0; i < outcomes.size(); ++i)
      clients.emplace_back([&, i] { outcomes[i] = exchange_once(kPing); });
    for (auto& c : clients) c.join();
    for (Outcome o : outcomes) {
      served += o == Outcome::served;
      refused += o == Outcome::refused;
      reset += o == Outcome::reset;
    }
  }
  EXPECT_EQ(reset, 0) << served << " served, " << refused << " refused";
  EXPECT_GT(served, 0);
}

// Each client comes once the one before has its reply, and tries once, as
// the relay does: an instance waits for it every time, the next one being made
// before the last client is answered, so none is told that nobody serves the
// name in between.
TEST_F(OzonPipeFaultsTest, ClientsOneAfterAnotherEachFindAnInstance) {
  ASSERT_TRUE(platform::pipe_wait_instance(kOzonPipeName, std::chrono::seconds(30)));
  std::vector<int> refused;
  for (int i = 0; i < 300; ++i)
    if (exchange_once(kPing) != Outcome::served) refused.push_back(i);
  EXPECT_TRUE(refused.empty()) << refused.size() << " of 300 not served, the first being client " << refused[0];
}

}  // namespace
}  // namespace morvane::testing
