// One-time codes for an address handed to another program. The page in the
// user's default browser cannot get the bridge's token in its address the way
// the embedded window does: that address lands in the browser's history and
// passes through the system's shell. It gets a code instead, which the page
// trades once for the token (POST /session) and which is worthless after
// that or a minute later. The token itself stays in the page's memory only.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace morvane::bridge {

// What the page hears for a code that was used, has expired or was never made.
inline constexpr std::string_view kCodeRefusedText = "Ссылка для входа уже использована или устарела";

class SessionCodes {
 public:
  static constexpr std::chrono::seconds kLifetime{60};

  // At most `limit` codes live at once: minting another drops the oldest.
  explicit SessionCodes(std::size_t limit = 16) : limit_(limit == 0 ? 1 : limit) {}

  // A new code (256 random bits as 64 hex digits), valid once for kLifetime
  // on the monotonic clock (platform/clock.h). From any thread.
  std::string mint();

  // Spends `code` if it is live: a code counts once, whatever the client
  // does with the answer. Codes are compared in constant time. From any thread.
  std::expected<void, std::string> redeem(std::string_view code);

  // Codes that could still be redeemed now.
  std::size_t live_count();

 private:
  struct Code {
    std::string text;
    platform::MonoTime expires;
  };
  void drop_expired(platform::MonoTime now);

  std::size_t limit_;
  std::mutex mutex_;
  std::deque<Code> codes_;  // oldest first
};

}  // namespace morvane::bridge
