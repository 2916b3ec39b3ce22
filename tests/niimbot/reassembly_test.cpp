// The notification reader's reassembly of reply frames.
#include <gtest/gtest.h>

#include "niimbot/notification_reader.h"

namespace morvane::testing {
namespace {

// Feeds byte chunks to NiimbotReassembler and compares the replies that come out, as pairs of
// command and data, with those expected. In the samples a frame is 55 55, a command, a length,
// that many data bytes, a checksum and AA AA. Notifications need not line up with frames, so the
// reassembler keeps unfinished bytes from one feed to the next, and chunks must be fed in order.
// Each test case therefore starts with a reassembler of its own.
struct Reply {
  std::uint8_t cmd;
  Bytes data;
  bool operator==(const Reply&) const = default;
};

// One reassembler sees all the notifications of a case, so a frame may begin in one and end in
// another.
std::vector<Reply> feed_all(const std::vector<Bytes>& notifications) {
  NiimbotReassembler r;
  std::vector<Reply> out;
  for (const auto& n : notifications)
    for (auto& reply : r.feed(n)) out.push_back({reply.cmd, reply.data});
  return out;
}

TEST(NiimbotReassembly, Cases) {
  // The checksum is the XOR of command, length and data: B5 ^ 02 ^ 01 ^ 02 = B4.
  const Bytes b5{0x55, 0x55, 0xB5, 0x02, 0x01, 0x02, 0xB4, 0xAA, 0xAA};
  struct Case {
    const char* what;
    std::vector<Bytes> notifications;
    std::vector<Reply> replies;
  };
  // The tail decides whether a frame counts, while the checksum is not enforced. After a bad tail
  // the search resumes inside the rejected bytes: skipping all ten in the case of the hidden frame
  // would leave just AA AA, and the 0x33 reply would be lost.
  const Case cases[] = {
      {"leading noise dropped", {{0x00, 0x12, 0x55, 0x55, 0x31, 0x01, 0x00, 0x30, 0xAA, 0xAA}}, {{0x31, {0x00}}}},
      {"split in two", {{0x55, 0x55, 0xB5, 0x02}, {0x01, 0x02, 0xB4, 0xAA, 0xAA}}, {{0xB5, {0x01, 0x02}}}},
      // A lone 55 at the end is kept: it may begin the next frame.
      {"split after the first 55", {{0x55}, {0x55, 0xB5, 0x02, 0x01, 0x02, 0xB4, 0xAA, 0xAA}},
       {{0xB5, {0x01, 0x02}}}},
      {"noise then a lone 55", {{0x07, 0x08, 0x55}, {0x55, 0x31, 0x01, 0x00, 0x30, 0xAA, 0xAA}}, {{0x31, {0x00}}}},
      {"one byte at a time",
       [&] {
         std::vector<Bytes> v;
         // Nine notifications of one byte each, so every possible split point is crossed.
         for (auto b : b5) v.push_back({b});
         return v;
       }(),
       {{0xB5, {0x01, 0x02}}}},
      {"two frames in one",
       {{0x55, 0x55, 0x31, 0x01, 0x00, 0x30, 0xAA, 0xAA, 0x55, 0x55, 0x33, 0x01, 0x01, 0x33, 0xAA, 0xAA}},
       {{0x31, {0x00}}, {0x33, {0x01}}}},
      {"wrong checksum accepted", {{0x55, 0x55, 0x31, 0x01, 0x00, 0x77, 0xAA, 0xAA}}, {{0x31, {0x00}}}},
      {"wrong tail dropped", {{0x55, 0x55, 0x31, 0x01, 0x00, 0x30, 0xAA, 0x00}}, {}},
      // A bad "frame" that claims 10 bytes hides the head of a real one.
      {"real frame inside a bad one",
       {{0x55, 0x55, 0xB5, 0x03, 0x55, 0x55, 0x33, 0x01, 0x01, 0x33, 0xAA, 0xAA}},
       {{0x33, {0x01}}}},
      {"no data", {{0x55, 0x55, 0xD9, 0x00, 0xD9, 0xAA, 0xAA}}, {{0xD9, {}}}},
      {"nothing but noise", {{0x01, 0x02, 0x03}, {0xAA}}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(feed_all(c.notifications), c.replies) << c.what;
}

TEST(NiimbotReassembly, IncompleteFrameWaitsForTheRest) {
  NiimbotReassembler r;
  EXPECT_TRUE(r.feed(Bytes{0x55, 0x55, 0xB3, 0x04, 0x00}).empty());
  // Four header bytes and the first of four data bytes are held; the whole frame will need 11.
  EXPECT_EQ(r.pending().size(), 5u);
  EXPECT_TRUE(r.feed(Bytes{0x01, 0x02}).empty());
  // The checksum is spelled out as its XOR; the data byte 00 is left out because it changes
  // nothing.
  auto out = r.feed(Bytes{0x03, 0xB3 ^ 0x04 ^ 0x01 ^ 0x02 ^ 0x03, 0xAA, 0xAA});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].data, (Bytes{0x00, 0x01, 0x02, 0x03}));
  EXPECT_TRUE(r.pending().empty());
}

TEST(NiimbotReassembly, LargestFrameAcrossManyNotifications) {
  // FF is the longest data a one-byte length can announce.
  Bytes frame{0x55, 0x55, 0x40, 0xFF};
  for (int i = 0; i < 255; ++i) frame.push_back(static_cast<std::uint8_t>(i));
  // The checksum place holds a plain 00, which the reader accepts, as the wrong-checksum case
  // shows.
  frame.insert(frame.end(), {0x00, 0xAA, 0xAA});
  NiimbotReassembler r;
  std::vector<NiimbotReply> out;
  // The frame has 4 + 255 + 3 = 262 bytes: thirteen chunks of 20 and a last one of 2, which
  // std::min cuts to size.
  for (std::size_t at = 0; at < frame.size(); at += 20) {
    const auto end = std::min(frame.size(), at + 20);
    for (auto& reply : r.feed(std::span(frame).subspan(at, end - at))) out.push_back(reply);
  }
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].data.size(), 255u);
  EXPECT_EQ(out[0].data[254], 254);
}

}  // namespace
}  // namespace morvane::testing
