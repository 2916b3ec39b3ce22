// Writes in pieces and the send-and-wait rule, on a real connection to the
// simulated printer.
#include <gtest/gtest.h>

#include "niimbot/connect.h"
#include "niimbot/runtime.h"
#include "niimbot/transport.h"
#include "niimbot_fixture.h"

namespace morvane::testing {
namespace {

// Drives the layer below print jobs: writes cut into pieces, and commands that wait for a given
// reply code. SetUp saves one simulated printer and connects a session to it, which the test
// bodies then use directly. What went out is read from the simulator's list of write sizes, and
// what came in sits in the session's reply queue until someone takes it by code.
class NiimbotTransport : public NiimbotTest {
 protected:
  void SetUp() override {
    // The base goes first so that the connect below already runs with the fast timings.
    NiimbotTest::SetUp();
    devices({printer()});
    auto s = niimbot_connect(kPrinter);
    ASSERT_TRUE(s.has_value()) << s.error();
    session = *s;
  }
  void TearDown() override {
    // The session is null when connecting failed, and GoogleTest runs TearDown even then.
    if (session) (void)session->peripheral->disconnect();
    NiimbotTest::TearDown();
  }
  std::vector<std::size_t> writes() { return sim::sim_printer_status(kPrinter).writes; }

  std::shared_ptr<NiimbotSession> session;
};

TEST_F(NiimbotTransport, PiecesAndPauses) {
  struct Case {
    std::size_t bytes;
    std::vector<std::size_t> pieces;
    std::uint64_t pauses;
  };
  // Pieces hold at most 200 bytes. Data that fits in one piece goes out without a pause; otherwise
  // there are as many pauses as pieces, so 450 bytes give 200, 200, 50 and three pauses.
  const Case cases[] = {{0, {}, 0}, {1, {1}, 0}, {200, {200}, 0}, {201, {200, 1}, 2}, {450, {200, 200, 50}, 3}};
  for (const auto& c : cases) {
    // The list also holds the writes of the connect and of earlier cases, so only what follows
    // this mark is compared. The pause counter runs on in the same way.
    const auto before = writes().size();
    const auto paused = niimbot_pauses_on_this_thread();
    const Bytes noise(c.bytes, 0x00);  // not a frame: the printer ignores it
    ASSERT_TRUE(ble_write_chunked(*session, noise).has_value());
    const auto after = writes();
    EXPECT_EQ(std::vector<std::size_t>(after.begin() + static_cast<long>(before), after.end()), c.pieces)
        << c.bytes;
    EXPECT_EQ(niimbot_pauses_on_this_thread() - paused, c.pauses) << c.bytes;
  }
}

TEST_F(NiimbotTransport, FailedWriteNamesTheStackAndStops) {
  (void)session->peripheral->disconnect();
  const auto before = writes().size();
  auto w = ble_write_chunked(*session, Bytes(450, 0));
  ASSERT_FALSE(w.has_value());
  EXPECT_TRUE(w.error().starts_with("Bluetooth: ")) << w.error();
  // Not one of the three pieces was recorded: the first failure ends the write.
  EXPECT_EQ(writes().size(), before);
  // A command whose frame cannot be written reports the write, not a time-out.
  auto r = niimbot_send_command(*session, CMD_QUERY_STATUS, Bytes{0x01}, 0xB5);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("Bluetooth: ")) << r.error();
}

TEST_F(NiimbotTransport, WaitsForTheAwaitedReplyCode) {
  // The caller names the reply code to wait for, here 0x33, and gets back only that reply's data.
  auto r = niimbot_send_command(*session, CMD_SET_LABEL_TYPE, Bytes{0x01}, 0x33);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, Bytes{0x01});
}

TEST_F(NiimbotTransport, TimeoutNamesTheReplyCodeNotTheCommand) {
  // The printer answers this command with 0x33, so waiting for 0x77 has to run into the time-out.
  auto r = niimbot_send_command(*session, CMD_SET_LABEL_TYPE, Bytes{0x01}, 0x77);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Принтер не подтвердил команду 0x77");
  // The printer's 0x33 came and stays for whoever asks.
  EXPECT_TRUE(eventually([&] { return session->replies->size() > 0; }));
  EXPECT_TRUE(session->replies->take(0x33).has_value());
}

TEST_F(NiimbotTransport, OlderUnclaimedReplyWinsAndTheNewerStays) {
  // Replies left over from connecting are removed, so that the two planted below are the only ones
  // under 0x99.
  session->replies->clear();
  session->replies->append({0x99, {0x01}});
  session->replies->append({0x99, {0x02}});
  // The send neither empties the queue first nor asks how old a reply is: the oldest one with the
  // right code is taken.
  auto r = niimbot_send_command(*session, CMD_HEARTBEAT, Bytes{0x04}, 0x99);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, Bytes{0x01});
  EXPECT_EQ(session->replies->take(0x99), Bytes{0x02});
}

TEST_F(NiimbotTransport, ReaderEndsWithTheLink) {
  (void)session->peripheral->disconnect();
  // Replies no longer come: a send fails (here at the write) and nothing hangs.
  auto r = niimbot_send_command(*session, CMD_HEARTBEAT, Bytes{0x04}, 0xD9);
  EXPECT_FALSE(r.has_value());
}

}  // namespace
}  // namespace morvane::testing
