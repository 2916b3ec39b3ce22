// The bridge under clients that spend its memory and threads: bodies refused
// from the head (no token, too large, compressed) without reading them, a body
// without end cut at the limit, heads that trickle or never come cut at their
// deadline, and the page's commands and event stream answered meanwhile.
#include <gtest/gtest.h>

#include <atomic>

#include "bridge/bridge_checks.h"
#include "bridge/bridge_fixture.h"
#include "bridge/raw_connection.h"
#include "support/case_name.h"
#include "support/eventually.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

std::string filled(std::string text, testing::BridgeFixture& f) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"{host}", f.host()},
                            {"{token}", std::string(bridge::kTokenHeader) + ": " + f.bridge().token()}})
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  return text;
}

struct HeadCase {
  const char* name;
  std::string head;
  int status;
};

void PrintTo(const HeadCase& c, std::ostream* os) { *os << c.name; }

const HeadCase kHeads[] = {
    {"HugeBodyWithoutToken",
     "POST /invoke HTTP/1.1\r\nHost: {host}\r\nContent-Type: application/json\r\nContent-Length: 1099511627776\r\n\r\n",
     403},
    {"HugeBodyWithToken",
     "POST /invoke HTTP/1.1\r\nHost: {host}\r\n{token}\r\nContent-Type: application/json\r\n"
     "Content-Length: 1099511627776\r\n\r\n",
     413},
    {"JustOverTheLimit",
     "POST /listen HTTP/1.1\r\nHost: {host}\r\n{token}\r\nContent-Type: application/json\r\n"
     "Content-Length: 1048577\r\n\r\n",
     413},
    {"CompressedBody",
     "POST /invoke HTTP/1.1\r\nHost: {host}\r\n{token}\r\nContent-Type: application/json\r\n"
     "Content-Encoding: gzip\r\nContent-Length: 100\r\n\r\n",
     415},
    {"LengthNoNumber",
     "POST /invoke HTTP/1.1\r\nHost: {host}\r\n{token}\r\nContent-Type: application/json\r\n"
     "Content-Length: 12abc\r\n\r\n",
     400},
    {"WaitsForLeaveWithoutToken",
     "POST /invoke HTTP/1.1\r\nHost: {host}\r\nContent-Type: application/json\r\nExpect: 100-continue\r\n"
     "Content-Length: 1000\r\n\r\n",
     403},
    {"OtherPathPost", "POST /index.html HTTP/1.1\r\nHost: {host}\r\nContent-Length: 1099511627776\r\n\r\n", 405},
    {"PageGetWithBody", "GET / HTTP/1.1\r\nHost: {host}\r\nContent-Length: 1099511627776\r\n\r\n", 413},
};

class BridgeRefusesFromTheHead : public ::testing::TestWithParam<HeadCase> {};

// Only the head is sent: the answer must come without waiting for the body,
// and the connection closes (its body can never be a next request).
TEST_P(BridgeRefusesFromTheHead, AndClosesWithoutReadingTheBody) {
  testing::BridgeFixture f;
  testing::RawConnection c(f.port());
  ASSERT_TRUE(c.send(filled(GetParam().head, f)));
  EXPECT_EQ(c.status_within(10s), GetParam().status) << c.read_for(0ms);
  EXPECT_TRUE(c.closed_within(10s));
  EXPECT_EQ(f.ran, 0);
}

INSTANTIATE_TEST_SUITE_P(Heads, BridgeRefusesFromTheHead, ::testing::ValuesIn(kHeads), testing::CaseName{});

TEST(BridgeLimits, AChunkedBodyWithoutEndIsCutAtTheLimit) {
  testing::BridgeFixture f;
  testing::RawConnection c(f.port());
  ASSERT_TRUE(c.send(filled("POST /invoke HTTP/1.1\r\nHost: {host}\r\n{token}\r\nContent-Type: application/json\r\n"
                            "Transfer-Encoding: chunked\r\n\r\n",
                            f)));
  const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
  // Socket buffers take a few megabytes beyond what the bridge reads.
  const std::size_t give_up = std::size_t{128} << 20;
  std::size_t sent = 0;
  while (sent < give_up && c.send(chunk)) sent += chunk.size();
  EXPECT_LT(sent, give_up) << "the bridge read on past its limit";
  EXPECT_GT(sent, bridge::kMaxBodyBytes);
  EXPECT_EQ(f.ran, 0);
}

TEST(BridgeLimits, AHeadWithoutEndIsCut) {
  testing::BridgeFixture f;
  testing::RawConnection c(f.port());
  ASSERT_TRUE(c.send(filled("GET / HTTP/1.1\r\nHost: {host}\r\n", f)));
  const std::string line = "X-Filler: " + std::string(1000, 'a') + "\r\n";
  const std::size_t give_up = std::size_t{64} << 20;
  std::size_t sent = 0;
  while (sent < give_up && c.send(line)) sent += line.size();
  EXPECT_LT(sent, give_up) << "the bridge read on past its head limit";
}

// More slow clients than the bridge ever had threads: heads that trickle a
// byte now and then, sockets that stay silent, token-less keep-alive ones.
// The page's event stream and commands are answered all the while, and every
// trickling head is cut at its deadline.
TEST(BridgeBudget, SlowAndSilentClientsLeaveThePageItsCommandsAndEvents) {
  testing::BridgeFixture f;
  std::vector<std::unique_ptr<testing::RawConnection>> trickling, silent;
  for (int i = 0; i < 40; ++i) {
    trickling.push_back(std::make_unique<testing::RawConnection>(f.port()));
    trickling.back()->send(filled("POST /invoke HTTP/1.1\r\nHost: {host}\r\n", f));
    silent.push_back(std::make_unique<testing::RawConnection>(f.port()));
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (auto& c : trickling) c->send("X");
      std::this_thread::sleep_for(200ms);
    }
  });

  testing::EventReader reader(f.port(), f.bridge().token());
  EXPECT_TRUE(reader.wait_open(20s));
  auto listened = f.post("/listen", {{"event", "queue"}});
  ASSERT_TRUE(listened);
  EXPECT_EQ(listened->status, 200);
  f.bridge().emit("queue", 7);
  EXPECT_TRUE(reader.wait_count(1, 20s));
  for (int k = 0; k < 20; ++k) {
    auto res = f.post("/invoke", {{"cmd", "record"}, {"args", {{"n", k}}}});
    ASSERT_TRUE(res) << k;
    EXPECT_EQ(res->status, 200);
  }
  EXPECT_EQ(f.ran, 20);
  EXPECT_TRUE(testing::eventually(
      [&] {
        return std::ranges::all_of(trickling, [](auto& c) { return c->closed_within(0ms); });
      },
      60s, 100ms));
  done = true;
  trickle.join();
}

TEST(BridgeThreads, StartAsConnectionsComeAndStayBounded) {
  testing::BridgeFixture f;
  EXPECT_EQ(f.bridge().connection_threads(), 0u);
  std::vector<std::unique_ptr<testing::EventReader>> readers;
  for (int i = 0; i < 10; ++i) {
    readers.push_back(std::make_unique<testing::EventReader>(f.port(), f.bridge().token()));
    ASSERT_TRUE(readers.back()->wait_open(20s));
  }
  EXPECT_GE(f.bridge().connection_threads(), 10u);
  EXPECT_EQ(f.bridge().open_streams(), 10u);
  std::vector<std::unique_ptr<testing::RawConnection>> crowd;
  for (int i = 0; i < 100; ++i) crowd.push_back(std::make_unique<testing::RawConnection>(f.port()));
  auto res = f.post("/invoke", {{"cmd", "record"}, {"args", {{"n", 1}}}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_LE(f.bridge().connection_threads(), 64u);
  EXPECT_EQ(f.bridge().open_streams(), 10u);
}

}  // namespace
}  // namespace morvane
