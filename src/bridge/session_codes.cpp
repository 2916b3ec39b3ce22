#include "bridge/session_codes.h"

#include <algorithm>

#include "bridge/bridge_token.h"

namespace morvane::bridge {

std::string SessionCodes::mint() {
  std::string code = new_bridge_token();
  std::lock_guard lock(mutex_);
  auto now = platform::mono_now();
  drop_expired(now);
  while (codes_.size() >= limit_) codes_.pop_front();
  codes_.push_back({code, now + kLifetime});
  return code;
}

std::expected<void, std::string> SessionCodes::redeem(std::string_view code) {
  std::lock_guard lock(mutex_);
  drop_expired(platform::mono_now());
  // Every live code is compared whole, so the time taken tells nothing of
  // which one (if any) matched or how much of it did.
  auto found = codes_.end();
  for (auto it = codes_.begin(); it != codes_.end(); ++it)
    if (token_matches(it->text, code)) found = it;
  if (found == codes_.end()) return std::unexpected(std::string(kCodeRefusedText));
  codes_.erase(found);
  return {};
}

std::size_t SessionCodes::live_count() {
  std::lock_guard lock(mutex_);
  drop_expired(platform::mono_now());
  return codes_.size();
}

void SessionCodes::drop_expired(platform::MonoTime now) {
  // Sixty seconds after it was made a code no longer counts.
  std::erase_if(codes_, [now](const Code& c) { return c.expires <= now; });
}

}  // namespace morvane::bridge
