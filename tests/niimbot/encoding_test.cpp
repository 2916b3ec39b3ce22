// Frames, row packets and batches against byte vectors worked out by hand.
#include <gtest/gtest.h>

#include "niimbot/connect.h"
#include "niimbot/frame.h"
#include "niimbot/row_packets.h"
#include "niimbot_fixture.h"

namespace morvane::testing {
namespace {

using platform::BleCharacteristic;
using platform::BleUuid;

// A frame is 55 55, the command, the data length, the data, a checksum and AA AA, which makes 7
// bytes around the data. The checksum is the XOR of command, length and data bytes: for 0xDC with
// data 04 it is DC ^ 01 ^ 04 = D9.
TEST(NiimbotFrame, MatchesWorkedExamples) {
  struct Case {
    std::uint8_t cmd;
    Bytes data;
    Bytes frame;
  };
  const Case cases[] = {
      {0x23, {0x01}, {0x55, 0x55, 0x23, 0x01, 0x01, 0x23, 0xAA, 0xAA}},
      {0xDC, {0x04}, {0x55, 0x55, 0xDC, 0x01, 0x04, 0xD9, 0xAA, 0xAA}},
      {0x01,
       {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00},
       {0x55, 0x55, 0x01, 0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0xAA, 0xAA}},
      // No data: 7 bytes, the checksum is the command itself.
      {0x40, {}, {0x55, 0x55, 0x40, 0x00, 0x40, 0xAA, 0xAA}},
      {0x13,
       {0x00, 0xF0, 0x01, 0x40, 0x00, 0x01},
       {0x55, 0x55, 0x13, 0x06, 0x00, 0xF0, 0x01, 0x40, 0x00, 0x01, 0x13 ^ 0x06 ^ 0xF0 ^ 0x01 ^ 0x40 ^ 0x01,
        0xAA, 0xAA}},
  };
  // The command is cast to int so that a failure prints a number and not a character.
  for (const auto& c : cases) EXPECT_EQ(niimbot_frame(c.cmd, c.data), c.frame) << int(c.cmd);
}

TEST(NiimbotFrame, ConnectPacketIsPrefixedConnectFrame) {
  // The 0x03 stands before the frame and takes no part in its checksum: C1 ^ 01 ^ 01 = C1.
  Bytes expected{0x03};
  const Bytes frame = niimbot_frame(CMD_CONNECT, Bytes{0x01});
  expected.insert(expected.end(), frame.begin(), frame.end());
  EXPECT_EQ(Bytes(CONNECT_PACKET.begin(), CONNECT_PACKET.end()), expected);
  EXPECT_EQ(Bytes(CONNECT_PACKET.begin(), CONNECT_PACKET.end()),
            (Bytes{0x03, 0x55, 0x55, 0xC1, 0x01, 0x01, 0xC1, 0xAA, 0xAA}));
}

TEST(NiimbotRows, RowBytesPutLeftmostDotInTheHighBit) {
  // 12 dots: two bytes; dots 8..11 are bits 0x80, 0x40, 0x20, 0x10 of the second.
  for (std::uint32_t dot = 8; dot < 12; ++dot) {
    auto img = pattern(12, 1, [&](auto x, auto) { return x == dot; });
    EXPECT_EQ(niimbot_row_bytes(img, 0), (Bytes{0x00, static_cast<std::uint8_t>(0x80 >> (dot - 8))}));
  }
  auto img = pattern(12, 1, [](auto x, auto) { return x == 0 || x == 7; });
  // Dots 0, 1 and 7 are now black: 0x80 + 0x40 + 0x01 = 0xC1. Copying the dot's value instead of
  // testing it for non-zero would spill into neighbouring bits.
  img.pixels[1] = 255;  // any non-zero byte is black
  EXPECT_EQ(niimbot_row_bytes(img, 0), (Bytes{0xC1, 0x00}));
}

TEST(NiimbotRows, BlankRunsAreCappedAt200) {
  // An empty-rows packet holds the first row in two bytes and the number of rows in one. 400 blank
  // rows become 200 starting at row 0 and 200 starting at row 200.
  const auto packets = niimbot_row_packets(pattern(8, 400, [](auto, auto) { return false; }));
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].cmd, CMD_EMPTY_ROWS);
  EXPECT_EQ(packets[0].data, (Bytes{0x00, 0x00, 200}));
  EXPECT_EQ(packets[1].cmd, CMD_EMPTY_ROWS);
  EXPECT_EQ(packets[1].data, (Bytes{0x00, 200, 200}));
}

TEST(NiimbotRows, BitmapPacketLayout) {
  // 300 black dots: count 0x012C little-endian; 38 row bytes, the last F0.
  const auto packets = niimbot_row_packets(pattern(300, 201, [](auto, auto) { return true; }));
  ASSERT_EQ(packets.size(), 2u);
  Bytes row(37, 0xFF);
  row.push_back(0xF0);
  // The layout is the start row (high byte first), a zero byte, the number of black dots in one
  // row (low byte first), the number of repeated rows, then the row bytes. 201 equal rows split
  // into 200 and 1, and the second packet repeats the full row bytes.
  Bytes first{0x00, 0x00, 0x00, 0x2C, 0x01, 200};
  first.insert(first.end(), row.begin(), row.end());
  EXPECT_EQ(packets[0].cmd, CMD_BITMAP_ROW);
  EXPECT_EQ(packets[0].data, first);
  Bytes second{0x00, 200, 0x00, 0x2C, 0x01, 1};
  second.insert(second.end(), row.begin(), row.end());
  EXPECT_EQ(packets[1].data, second);
}

TEST(NiimbotRows, RunsFollowChangesAndRowNumbersAreBigEndian) {
  // Row 0 blank, rows 1-2 black, rows 3..299 blank (297 rows), row 300 black.
  const auto img = pattern(1, 301, [](auto, auto y) { return y == 1 || y == 2 || y == 300; });
  const auto packets = niimbot_row_packets(img);
  ASSERT_EQ(packets.size(), 5u);
  EXPECT_EQ(packets[0].data, (Bytes{0x00, 0x00, 1}));
  EXPECT_EQ(packets[1].data, (Bytes{0x00, 0x01, 0x00, 0x01, 0x00, 2, 0x80}));
  EXPECT_EQ(packets[2].cmd, CMD_EMPTY_ROWS);
  EXPECT_EQ(packets[2].data, (Bytes{0x00, 0x03, 200}));
  EXPECT_EQ(packets[3].data, (Bytes{0x00, 203, 97}));
  EXPECT_EQ(packets[4].data, (Bytes{0x01, 0x2C, 0x00, 0x01, 0x00, 1, 0x80}));
}

TEST(NiimbotRows, EmptyImageGivesNothing) {
  // A raster without rows yields no packets, and no packets yield no writes, so nothing empty is
  // sent.
  EXPECT_TRUE(niimbot_row_packets(LabelImage{}).empty());
  EXPECT_TRUE(niimbot_packet_batches({}).empty());
}

TEST(NiimbotBatches, FramesArePackedIntoWritesOfAtMost200Bytes) {
  // 320 dots wide: 53-byte frames, three to a write.
  auto img = pattern(320, 10, [](auto x, auto y) { return x == y; });
  const auto batches = niimbot_packet_batches(niimbot_row_packets(img));
  ASSERT_EQ(batches.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(batches[static_cast<std::size_t>(i)].size(), 159u);
  EXPECT_EQ(batches[3].size(), 53u);
  // The writes hold the frames back to back, in order.
  EXPECT_EQ(Bytes(batches[0].begin(), batches[0].begin() + 53),
            niimbot_frame(CMD_BITMAP_ROW, niimbot_row_packets(img)[0].data));

  // 20 ten-byte frames fill one write exactly; the 21st opens another.
  std::vector<NiimbotRowPacket> small(21, {CMD_EMPTY_ROWS, {0, 0, 1}});
  const auto packed = niimbot_packet_batches(small);
  ASSERT_EQ(packed.size(), 2u);
  EXPECT_EQ(packed[0].size(), 200u);
  EXPECT_EQ(packed[1].size(), 10u);
}

TEST(NiimbotBatches, OversizedFrameGoesAlone) {
  // The widest label: 1598 dots, 200 row bytes, a 213-byte frame.
  auto img = pattern(1598, 3, [](auto x, auto y) { return y == 1 && x % 2 == 0; });
  const auto batches = niimbot_packet_batches(niimbot_row_packets(img));
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].size(), 10u);
  EXPECT_EQ(batches[1].size(), 213u);
  EXPECT_EQ(batches[2].size(), 10u);
}

// The one-pass writer gives the bytes of packets, then frames, then writes.
TEST(NiimbotBatches, OnePassWritesEqualTheStepByStepOnes) {
  // The shapes cover the places where a direct writer could drift from the stepwise path: run
  // limits, oversized frames, a partly used last byte and rows that do or do not repeat.
  const struct {
    const char* name;
    LabelImage image;
  } cases[] = {
      {"empty", LabelImage{}},
      {"blank", pattern(8, 400, [](auto, auto) { return false; })},
      {"black runs over 200 rows", pattern(300, 450, [](auto, auto) { return true; })},
      {"diagonal", pattern(320, 240, [](auto x, auto y) { return x == y; })},
      {"widest, odd width", pattern(1598, 7, [](auto x, auto y) { return (x + y) % 3 == 0; })},
      {"width not a multiple of 8", pattern(13, 9, [](auto x, auto y) { return x == 12 || y == 0; })},
      {"stripes", pattern(64, 50, [](auto, auto y) { return y / 5 % 2 == 0; })},
      // Any non-zero dot is black, whichever of its bits are set.
      {"dots other than 0 and 1",
       LabelImage{{0, 1, 0x7F, 0x80, 0xFF, 0, 2, 0x40, 0, 0, 0x81, 0, 0xFE, 0x10, 0, 3,
                   0x80, 0, 0, 0, 0, 0, 0, 0x01, 0xFF, 0xFF, 0, 0x80, 0x7F, 0, 0, 0},
                  16, 2}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(niimbot_label_writes(c.image), niimbot_packet_batches(niimbot_row_packets(c.image))) << c.name;
  // A raster shorter than width x height reads white where it ends.
  LabelImage cut = pattern(16, 4, [](auto, auto) { return true; });
  // 40 of the 64 dots remain: two full rows of 16 and the first 8 dots of the third. The third row
  // thus reads half black and the fourth blank, and both writers must agree on that without
  // reading past the end.
  cut.pixels.resize(40);
  EXPECT_EQ(niimbot_label_writes(cut), niimbot_packet_batches(niimbot_row_packets(cut)));
}

TEST(NiimbotAddress, TextAndMatching) {
  // Bytes are written in the order given, as two capital hex digits each, so 0x0B keeps its
  // leading zero.
  EXPECT_EQ(ble_address_text({0xAA, 0x0B, 0xC0, 0x01, 0xEF, 0x9F}), "AA:0B:C0:01:EF:9F");
  EXPECT_TRUE(ble_address_matches("aa:0b:c0:01:ef:9f", "AA:0B:C0:01:EF:9F"));
  EXPECT_FALSE(ble_address_matches(" AA:0B:C0:01:EF:9F", "AA:0B:C0:01:EF:9F"));
  // The text lacks its last digit; agreeing up to that point is not a match.
  EXPECT_FALSE(ble_address_matches("AA:0B:C0:01:EF:9", "AA:0B:C0:01:EF:9F"));
  EXPECT_FALSE(ble_address_matches("AA:0B:C0:01:EF:9E", "AA:0B:C0:01:EF:9F"));
}

// Builds a characteristic for the table below. The UUID texts must be well formed, because the
// parse results are dereferenced without a check.
BleCharacteristic ch(const char* uuid, std::uint8_t props,
                     const char* service = "e7810a71-73ae-499d-8c15-faa9aef0c3f2") {
  return {*BleUuid::parse(uuid), *BleUuid::parse(service), props};
}

TEST(NiimbotCharacteristic, FivePasses) {
  const char* bef8 = "bef8d6c9-9c21-4c9e-b632-bd58c1009f9f";
  const char* ff02 = "0000ff02-0000-1000-8000-00805f9b34fb";
  const char* nus = "6e400002-b5a3-f393-e0a9-e50e24dcca9e";
  const char* other = "00001234-0000-1000-8000-00805f9b34fb";
  const char* late = "ffff0001-0000-1000-8000-00805f9b34fb";
  struct Case {
    const char* what;
    std::vector<BleCharacteristic> chars;
    std::optional<BleCharacteristic> chosen;
  };
  // The passes look for bef8, then ff02, then 6e400002, each writable and notifying, then for any
  // characteristic with both abilities, and last for the first writable one. Writable means 0x04
  // or 0x08, notifying means 0x10. Indicate (0x20) does not count, so bef8 with 0x24 loses to a
  // later one with 0x18. With nothing writable the answer is nullopt.
  const Case cases[] = {
      {"ff02 before 6e400002", {ch(ff02, 0x14), ch(nus, 0x14)}, ch(ff02, 0x14)},
      {"bef8 first of all", {ch(other, 0x1C), ch(ff02, 0x14), ch(bef8, 0x18)}, ch(bef8, 0x18)},
      {"preferred without notify loses to any notifying", {ch(bef8, 0x0C), ch(late, 0x14)}, ch(late, 0x14)},
      {"indicate is not notify", {ch(bef8, 0x24), ch(late, 0x18)}, ch(late, 0x18)},
      {"else the first writable", {ch(other, 0x10), ch(bef8, 0x08), ch(late, 0x04)}, ch(bef8, 0x08)},
      {"notify only", {ch(bef8, 0x10), ch(ff02, 0x12)}, std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  // The whole characteristic is compared, so the service and the properties must come back
  // unchanged along with the UUID.
  for (const auto& c : cases) EXPECT_EQ(choose_write_characteristic(c.chars), c.chosen) << c.what;
}

}  // namespace
}  // namespace morvane::testing
