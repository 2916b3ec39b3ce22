/*
 * Writes bytes to the printer in pieces and matches commands with their replies. A command is
 * framed and written, then the reply list is searched after each wake-up until the awaited code
 * turns up or the deadline passes.
 */
#include "niimbot/transport.h"

#include <algorithm>
#include <cstdio>

#include "niimbot/runtime.h"
#include "niimbot/timings.h"

namespace morvane {

std::expected<void, std::string> ble_write_chunked(const NiimbotSession& s,
                                                   std::span<const std::uint8_t> bytes) {
  // Decided before the loop shrinks `bytes`: 450 bytes go as 200, 200 and 50 with three pauses,
  // while 200 bytes go without one.
  const bool paced = bytes.size() > kBlePieceBytes;
  const auto pause = niimbot_timings().write_pause;
  while (!bytes.empty()) {
    const auto piece = bytes.first(std::min(kBlePieceBytes, bytes.size()));
    if (auto w = s.peripheral->write_without_response(s.characteristic, piece); !w)
      return std::unexpected("Bluetooth: " + w.error());
    if (paced) niimbot_pause(pause);
    bytes = bytes.subspan(piece.size());
  }
  return {};
}

std::string niimbot_no_reply_text(std::uint8_t reply_code) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", reply_code);
  return std::string("Принтер не подтвердил команду 0x") + hex;
}

std::expected<Bytes, std::string> niimbot_send_command(const NiimbotSession& s, std::uint8_t cmd,
                                                       std::span<const std::uint8_t> data,
                                                       std::uint8_t reply_code) {
  if (auto w = ble_write_chunked(s, niimbot_frame(cmd, data)); !w) return std::unexpected(w.error());
  const auto t = niimbot_timings();
  // Counted from the end of the write, so the pauses of a long write do not use up the reply time.
  const auto deadline = std::chrono::steady_clock::now() + t.reply_timeout;
  for (;;) {
    // Read before the search, so a reply appended right after it still wakes us.
    const auto seen = s.reply_notifier->generation();
    if (auto reply = s.replies->take(reply_code)) return std::move(*reply);
    const auto now = std::chrono::steady_clock::now();
    // Checked after the search, so a reply that came during the last wait is still taken.
    if (now >= deadline) return std::unexpected(niimbot_no_reply_text(reply_code));
    s.reply_notifier->wait(seen, std::min<std::chrono::nanoseconds>(deadline - now, t.reply_poll));
  }
}

}  // namespace morvane
