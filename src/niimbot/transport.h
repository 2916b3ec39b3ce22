// Writing to the printer and the send-and-wait rule every command rests on.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "niimbot/session.h"

namespace morvane {

inline constexpr std::size_t kBlePieceBytes = 200;

// Writes the bytes to the session's characteristic without response, in pieces
// of at most 200 bytes; a buffer longer than that pauses after every piece.
// Errors: "Bluetooth: " + the stack's text; nothing after a failed piece goes.
std::expected<void, std::string> ble_write_chunked(const NiimbotSession& s,
                                                   std::span<const std::uint8_t> bytes);

// Writes one frame and waits for the reply with `reply_code` (an unclaimed
// earlier one counts); answers its data, or the write error, or
// "Принтер не подтвердил команду 0xNN" naming the awaited reply code.
std::expected<Bytes, std::string> niimbot_send_command(const NiimbotSession& s, std::uint8_t cmd,
                                                       std::span<const std::uint8_t> data,
                                                       std::uint8_t reply_code);

// The time-out text for a reply code.
std::string niimbot_no_reply_text(std::uint8_t reply_code);

}  // namespace morvane
