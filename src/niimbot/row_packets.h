// The label image as NIIMBOT row packets: runs of identical rows, blank runs
// as CMD_EMPTY_ROWS, others as CMD_BITMAP_ROW, framed and packed into writes.
#pragma once

#include <cstdint>
#include <vector>

#include "label/label_image.h"
#include "niimbot/frame.h"

namespace morvane {

struct NiimbotRowPacket {
  std::uint8_t cmd = 0;  // CMD_EMPTY_ROWS or CMD_BITMAP_ROW
  Bytes data;
};

inline constexpr std::uint32_t kMaxRowRun = 200;
inline constexpr std::size_t kBatchBytes = 200;

// ceil(width / 8) bytes; dot x is bit 0x80 >> (x % 8) of byte x / 8; any
// non-zero pixel is black.
Bytes niimbot_row_bytes(const LabelImage& image, std::uint32_t y);

// The packets for the whole image, top row first.
std::vector<NiimbotRowPacket> niimbot_row_packets(const LabelImage& image);

// The framed packets packed into writes of at most 200 bytes (a frame longer
// than that goes alone).
std::vector<Bytes> niimbot_packet_batches(const std::vector<NiimbotRowPacket>& packets);

// The same writes as niimbot_packet_batches(niimbot_row_packets(image)),
// made in one pass without the packets in between.
std::vector<Bytes> niimbot_label_writes(const LabelImage& image);

}  // namespace morvane
