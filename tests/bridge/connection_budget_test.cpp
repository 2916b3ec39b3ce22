// Which connection the bridge ends when clients crowd it: token-less ones
// beyond their share (the oldest first), event streams beyond theirs, and when
// every thread is taken an idle connection before a token-less one, never a
// busy one that showed the token.
#include <gtest/gtest.h>

#include "bridge/connection_budget.h"

namespace morvane {
namespace {

using bridge::ConnectionKind;

TEST(ConnectionBudget, TokenLessConnectionsShareTheirPartOldestEndingFirst) {
  bridge::ConnectionBudget budget({.anonymous = 3, .streams = 2});
  auto trusted = budget.open();
  budget.classify(*trusted, ConnectionKind::trusted);
  std::vector<std::shared_ptr<bridge::ConnectionSlot>> anon;
  for (int i = 0; i < 5; ++i) anon.push_back(budget.open());
  EXPECT_TRUE(anon[0]->end);
  EXPECT_TRUE(anon[1]->end);
  EXPECT_FALSE(anon[2]->end);
  EXPECT_FALSE(anon[4]->end);
  EXPECT_FALSE(trusted->end);
  // One that shows the token leaves the share: the next newcomer ends nobody.
  budget.classify(*anon[2], ConnectionKind::trusted);
  auto next = budget.open();
  EXPECT_FALSE(anon[3]->end);
  EXPECT_FALSE(next->end);
}

TEST(ConnectionBudget, StreamsBeyondTheirShareEndTheOldest) {
  bridge::ConnectionBudget budget({.anonymous = 8, .streams = 2});
  std::vector<std::shared_ptr<bridge::ConnectionSlot>> streams;
  for (int i = 0; i < 3; ++i) {
    streams.push_back(budget.open());
    budget.classify(*streams.back(), ConnectionKind::stream);
  }
  EXPECT_TRUE(streams[0]->end);
  EXPECT_FALSE(streams[1]->end);
  EXPECT_FALSE(streams[2]->end);
}

TEST(ConnectionBudget, RoomComesFromIdleThenTokenLessNeverBusyTrusted) {
  bridge::ConnectionBudget budget({.anonymous = 8, .streams = 2});
  auto busy = budget.open();
  budget.classify(*busy, ConnectionKind::trusted);
  auto anon = budget.open();
  auto idle = budget.open();
  budget.classify(*idle, ConnectionKind::trusted);
  budget.set_idle(*idle, true);
  budget.make_room();
  EXPECT_TRUE(idle->end);
  EXPECT_FALSE(anon->end);
  budget.make_room();
  EXPECT_TRUE(anon->end);
  budget.make_room();
  EXPECT_FALSE(busy->end);
  budget.end_all();
  EXPECT_TRUE(busy->end);
  EXPECT_TRUE(budget.open()->end);
}

}  // namespace
}  // namespace morvane
