// The label's writes in one pass: rows packed into one buffer, runs found in
// place, each frame written straight into its write.
#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "niimbot/row_packets.h"

namespace morvane {

namespace {

// Eight dots (bytes, dot x8 first) as one byte, dot x8 in the top bit. Each
// byte becomes 0 or 1 (non-zero is black); the multiplication then gathers
// byte i at bit 63 - i without any carry, as every product term has a bit of
// its own.
std::uint8_t pack_eight(const std::uint8_t* dots) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
  std::uint64_t v;
  std::memcpy(&v, dots, 8);
  if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
  const std::uint64_t ones = ((((v & kLow7) + kLow7) | v) & kHigh) >> 7;
  return static_cast<std::uint8_t>((ones * 0x8040201008040201ull) >> 56);
}

// Every row packed at `stride` bytes: dot x of row y is bit 0x80 >> (x % 8)
// of byte y * stride + x / 8; pixels past the end of the raster are white.
Bytes packed_rows(const LabelImage& image, std::size_t stride) {
  Bytes bits(stride * image.height, 0);
  const std::size_t count = image.pixels.size();
  for (std::size_t y = 0; y < image.height; ++y) {
    const std::size_t start = y * image.width;
    const std::size_t width = start >= count ? 0 : std::min<std::size_t>(image.width, count - start);
    const std::uint8_t* dots = image.pixels.data() + start;
    std::uint8_t* row = bits.data() + y * stride;
    std::size_t x8 = 0;
    for (; x8 + 8 <= width; x8 += 8) row[x8 / 8] = pack_eight(dots + x8);
    if (x8 < width) {
      std::uint8_t b = 0;
      for (std::size_t x = x8; x < width; ++x) b = static_cast<std::uint8_t>(b | (dots[x] != 0) << (7 - (x - x8)));
      row[x8 / 8] = b;
    }
  }
  return bits;
}

// Frames appended to writes of at most kBatchBytes (a longer frame alone).
class WriteBuilder {
 public:
  void frame(std::uint8_t cmd, std::span<const std::uint8_t> head, std::span<const std::uint8_t> body) {
    const std::size_t len = head.size() + body.size();
    if (!batch_.empty() && batch_.size() + len + kFrameOverhead > kBatchBytes) {
      writes_.push_back(std::move(batch_));
      batch_.clear();  // valid again after the move
      batch_.reserve(kBatchBytes);
    }
    const auto n = static_cast<std::uint8_t>(len);
    batch_.insert(batch_.end(), {0x55, 0x55, cmd, n});
    std::uint8_t sum = cmd ^ n;
    for (auto part : {head, body})
      for (std::uint8_t b : part) sum ^= b;
    batch_.insert(batch_.end(), head.begin(), head.end());
    batch_.insert(batch_.end(), body.begin(), body.end());
    batch_.insert(batch_.end(), {sum, 0xAA, 0xAA});
  }
  std::vector<Bytes> finish() {
    if (!batch_.empty()) writes_.push_back(std::move(batch_));
    return std::move(writes_);
  }

 private:
  std::vector<Bytes> writes_;
  Bytes batch_;
};

}  // namespace

std::vector<Bytes> niimbot_label_writes(const LabelImage& image) {
  const std::size_t stride = (image.width + 7) / 8;
  const Bytes bits = packed_rows(image, stride);
  auto row = [&](std::size_t y) { return std::span<const std::uint8_t>(bits.data() + y * stride, stride); };
  WriteBuilder out;
  for (std::uint32_t y = 0; y < image.height;) {
    const auto first = row(y);
    std::uint32_t run = 1;
    while (y + run < image.height && run < kMaxRowRun &&
           (stride == 0 || std::memcmp(row(y + run).data(), first.data(), stride) == 0))
      ++run;
    const std::uint8_t at[2] = {static_cast<std::uint8_t>(y >> 8 & 0xFF), static_cast<std::uint8_t>(y & 0xFF)};
    std::uint32_t black = 0;
    for (std::uint8_t b : first) black += static_cast<std::uint32_t>(std::popcount(b));
    if (black == 0) {
      const std::uint8_t head[3] = {at[0], at[1], static_cast<std::uint8_t>(run)};
      out.frame(CMD_EMPTY_ROWS, head, {});
    } else {
      // The count of black dots is little-endian, unlike the row number.
      const std::uint8_t head[6] = {at[0], at[1], 0x00, static_cast<std::uint8_t>(black & 0xFF),
                                    static_cast<std::uint8_t>(black >> 8 & 0xFF), static_cast<std::uint8_t>(run)};
      out.frame(CMD_BITMAP_ROW, head, first);
    }
    y += run;
  }
  return out.finish();
}

}  // namespace morvane
