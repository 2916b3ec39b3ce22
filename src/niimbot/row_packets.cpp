/*
 * Turns a label image into the writes that print it. Each row is packed to one bit per dot,
 * neighbouring rows that pack alike share one packet with a repeat count, and the framed packets
 * are then joined into batches. Rows are compared in packed form, so different non-zero pixel
 * values do not split a run.
 */
#include "niimbot/row_packets.h"

#include <algorithm>
#include <bit>

namespace morvane {

namespace {

// High byte first: 300 goes out as 0x01, 0x2C.
void put_be16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// `run` is sent as a single byte, which the caller's cap of kMaxRowRun keeps in range.
NiimbotRowPacket packet_for(std::uint32_t y, std::uint32_t run, const Bytes& row) {
  NiimbotRowPacket p;
  put_be16(p.data, y);
  const bool blank = std::all_of(row.begin(), row.end(), [](auto b) { return b == 0; });
  if (blank) {
    p.cmd = CMD_EMPTY_ROWS;
    p.data.push_back(static_cast<std::uint8_t>(run));
    return p;
  }
  p.cmd = CMD_BITMAP_ROW;
  std::uint32_t black = 0;
  for (auto b : row) black += static_cast<std::uint32_t>(std::popcount(b));
  p.data.push_back(0x00);
  p.data.push_back(static_cast<std::uint8_t>(black & 0xFF));  // little-endian, unlike the row
  p.data.push_back(static_cast<std::uint8_t>(black >> 8 & 0xFF));
  p.data.push_back(static_cast<std::uint8_t>(run));
  p.data.insert(p.data.end(), row.begin(), row.end());
  return p;
}

}  // namespace

Bytes niimbot_row_bytes(const LabelImage& image, std::uint32_t y) {
  Bytes row((image.width + 7) / 8, 0);
  const std::size_t start = std::size_t{y} * image.width;
  for (std::uint32_t x = 0; x < image.width; ++x) {
    const std::size_t i = start + x;
    // Pixels past the end of a short buffer stay white. For x = 10 the dot is bit 0x20 of byte 1.
    if (i < image.pixels.size() && image.pixels[i])
      row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80u >> (x % 8)));
  }
  return row;
}

std::vector<NiimbotRowPacket> niimbot_row_packets(const LabelImage& image) {
  std::vector<Bytes> rows;
  rows.reserve(image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) rows.push_back(niimbot_row_bytes(image, y));
  std::vector<NiimbotRowPacket> out;
  for (std::uint32_t y = 0; y < image.height;) {
    // Equal rows beyond the cap start a new packet: 450 of them give runs of 200, 200 and 50 at y
    // = 0, 200 and 400.
    std::uint32_t run = 1;
    while (y + run < image.height && run < kMaxRowRun && rows[y + run] == rows[y]) ++run;
    out.push_back(packet_for(y, run, rows[y]));
    y += run;
  }
  return out;
}

std::vector<Bytes> niimbot_packet_batches(const std::vector<NiimbotRowPacket>& packets) {
  std::vector<Bytes> out;
  Bytes batch;
  for (const auto& p : packets) {
    const Bytes frame = niimbot_frame(p.cmd, p.data);
    // Without the empty test, an oversized first frame would push an empty batch before itself.
    if (!batch.empty() && batch.size() + frame.size() > kBatchBytes) {
      out.push_back(std::move(batch));
      batch.clear();  // valid again after the move
    }
    batch.insert(batch.end(), frame.begin(), frame.end());
  }
  if (!batch.empty()) out.push_back(std::move(batch));
  return out;
}

}  // namespace morvane
