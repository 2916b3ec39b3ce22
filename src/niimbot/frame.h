// The NIIMBOT packet: 55 55, command, data length, data, XOR checksum, AA AA;
// the same layout in both directions. And the commands the program sends.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace morvane {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t CMD_CONNECT = 0xC1;
inline constexpr std::uint8_t CMD_QUERY_STATUS = 0xA5;      // reply 0xB5
inline constexpr std::uint8_t CMD_GET_INFO = 0x40;          // reply 0x40 + key
inline constexpr std::uint8_t CMD_HEARTBEAT = 0xDC;         // reply 0xD9
inline constexpr std::uint8_t CMD_SET_DENSITY = 0x21;       // reply 0x31
inline constexpr std::uint8_t CMD_SET_LABEL_TYPE = 0x23;    // reply 0x33
inline constexpr std::uint8_t CMD_START_PRINT = 0x01;       // reply 0x02
inline constexpr std::uint8_t CMD_START_PAGE = 0x03;        // reply 0x04
inline constexpr std::uint8_t CMD_SET_DIMENSION = 0x13;     // reply 0x14
inline constexpr std::uint8_t CMD_EMPTY_ROWS = 0x84;        // no reply
inline constexpr std::uint8_t CMD_BITMAP_ROW = 0x85;        // no reply
inline constexpr std::uint8_t CMD_END_PAGE = 0xE3;          // reply 0xE4
inline constexpr std::uint8_t CMD_GET_PRINT_STATUS = 0xA3;  // reply 0xB3
inline constexpr std::uint8_t CMD_END_PRINT = 0xF3;         // reply 0xF4

// Smallest frame: no data.
inline constexpr std::size_t kFrameOverhead = 7;

// The frame of one command; `data` is at most 255 bytes (the widest label's
// bitmap packet is 206).
Bytes niimbot_frame(std::uint8_t cmd, std::span<const std::uint8_t> data);

}  // namespace morvane
