/*
 * Wraps a command and its data in the printer's packet layout.
 */
#include "niimbot/frame.h"

namespace morvane {

Bytes niimbot_frame(std::uint8_t cmd, std::span<const std::uint8_t> data) {
  const auto n = static_cast<std::uint8_t>(data.size());
  Bytes f;
  f.reserve(data.size() + kFrameOverhead);
  f.insert(f.end(), {0x55, 0x55, cmd, n});
  // Command 40 with data 08 gives 40 ^ 01 ^ 08 = 49.
  std::uint8_t sum = cmd ^ n;
  for (auto b : data) {
    f.push_back(b);
    sum ^= b;
  }
  f.insert(f.end(), {sum, 0xAA, 0xAA});
  return f;
}

}  // namespace morvane
