/*
 * Checks a channel's order and its two ends: receiving ends once no sender is left, and sending
 * fails once the receiver is gone.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/channel.h"

namespace morvane {
namespace {

TEST(Channel, KeepsOrderAndEndsWhenEverySenderIsGone) {
  auto [tx, rx] = Channel<int>::create();
  std::thread producer([tx = std::move(tx)]() mutable {
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(tx.send(i));
  });
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(rx.recv(), i);
  producer.join();
  // The only sender moved into the finished thread, so this returns empty instead of blocking.
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = Channel<std::string>::create();
  EXPECT_TRUE(tx.send("a"));
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send("b"));
}

TEST(Channel, CopiedSendersKeepItOpen) {
  auto [tx, rx] = Channel<int>::create();
  auto copy = tx;
  { auto dropped = std::move(tx); }
  EXPECT_TRUE(copy.send(7));
  EXPECT_EQ(rx.recv(), 7);
}

}  // namespace
}  // namespace morvane
