// Stopping the pipe server's loop at whatever moment the stop lands: while an
// instance waits, between two instances, while a client is served. The stop
// alone must end it; a stop that needs a client to come along hangs the
// program's exit and every benchmark that stops a server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "ozon/ozon_pipe_server.h"
#include "platform/pipe.h"
#include "support/eventually.h"
#include "support/test_world.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kReply = "{\"ok\":true}\n";

OzonPipeOptions options() {
  OzonPipeOptions o;
  o.name = "stop_test_pipe";
  o.request_deadline = 2000ms;
  o.retry_delay = 50ms;
  return o;
}

// One exchange of a ping; whether its reply came back.
bool ping(const std::string& name) {
  auto conn = platform::pipe_connect(name);
  if (!conn || !(*conn)->write_all("{\"type\":\"ping\"}\n")) return false;
  std::string got;
  while (got.find('\n') == std::string::npos) {
    auto chunk = (*conn)->read_some(4096);
    if (!chunk || chunk->empty()) break;
    got += *chunk;
  }
  return got == kReply;
}

// The serving loop on a thread of its own, with a flag set when it returns.
struct Server {
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
  std::jthread thread;

  explicit Server(const OzonPipeOptions& o)
      : thread([o, ended = ended](std::stop_token stop) {
          serve_pipe_lines(o, stop, [](const std::string&) { return std::string(kReply); });
          ended->store(true);
        }) {}

  // Frees a loop that did not end by itself, so a failing case fails
  // instead of hanging the test binary.
  void rescue(const std::string& name) {
    while (!ended->load()) {
      (void)platform::pipe_connect(name);
      std::this_thread::sleep_for(2ms);
    }
  }
};

TEST(PipeServerStop, StopEndsTheLoopAtEveryMoment) {
  TestWorld world(false);
  const OzonPipeOptions o = options();
  struct Moment {
    const char* name;
    bool clients;  // a client exchanges pings the whole time, so the stop also
                   // lands between instances and while one is served
  };
  for (const Moment m : {Moment{"instance waiting", false}, Moment{"clients coming and going", true}}) {
    SCOPED_TRACE(m.name);
    for (int round = 0; round < 60; ++round) {
      Server server(o);
      std::atomic<bool> stop_client{false};
      std::atomic<int> served{0};
      std::thread client;
      if (m.clients)
        client = std::thread([&] {
          while (!stop_client) {
            if (ping(o.name))
              ++served;
            else
              std::this_thread::yield();
          }
        });
      // Let the loop run for a different while each round.
      ASSERT_TRUE(eventually([&] { return !m.clients || served.load() > round % 7; }, 20s, 1ms));
      std::this_thread::sleep_for(std::chrono::microseconds(37 * (round % 11)));
      server.thread.request_stop();
      const bool ended = eventually([&] { return server.ended->load(); }, 10s, 1ms);
      EXPECT_TRUE(ended) << "round " << round << ": the loop still waits after its stop";
      stop_client = true;
      if (client.joinable()) client.join();
      if (!ended) server.rescue(o.name);
      server.thread.join();
      if (!ended) return;
    }
  }
}

// Clients that stay silent, or never read their reply, hold the stop no
// longer than their deadline.
TEST(PipeServerStop, StopWithClientsThatHoldOnEndsByTheirDeadline) {
  TestWorld world(false);
  const OzonPipeOptions o = options();
  Server server(o);
  std::vector<std::unique_ptr<platform::PipeConnection>> holding;
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<platform::PipeConnection> conn;
    ASSERT_TRUE(eventually([&] {
      auto c = platform::pipe_connect(o.name);
      if (c) conn = std::move(*c);
      return conn != nullptr;
    }, 10s, 1ms));
    // Half of them send a request and never read the reply.
    if (i % 2 == 1) {
      ASSERT_TRUE(conn->write_all("{\"type\":\"ping\"}\n"));
    }
    holding.push_back(std::move(conn));
  }
  const auto start = std::chrono::steady_clock::now();
  server.thread.request_stop();
  const bool ended = eventually([&] { return server.ended->load(); }, o.request_deadline + wait_limit(5s), 1ms);
  EXPECT_TRUE(ended) << "the loop still waits for its clients";
  EXPECT_LT(std::chrono::steady_clock::now() - start, o.request_deadline + wait_limit(3s));
  holding.clear();
  if (!ended) server.rescue(o.name);
  server.thread.join();
}

TEST(PipeServerStop, StopBeforeTheLoopStartsEndsItAtOnce) {
  TestWorld world(false);
  std::stop_source stop;
  stop.request_stop();
  serve_pipe_lines(options(), stop.get_token(), [](const std::string&) { return std::string(kReply); });
  EXPECT_FALSE(ping(options().name));  // no instance was left behind
}

}  // namespace
}  // namespace morvane::testing
