// The bridge's per-launch secret: every command and event request carries it,
// so only the program's own page (which gets it in its URL fragment) and the
// local scripts that read bridge.json can reach the commands.
#pragma once

#include <string>
#include <string_view>

namespace morvane::bridge {

// The header a request shows the token in.
inline constexpr std::string_view kTokenHeader = "X-Morvane-Token";

// 256 random bits from the system's generator, as 64 lowercase hex digits.
std::string new_bridge_token();

// Constant-time comparison (the length is not secret).
bool token_matches(std::string_view expected, std::string_view given);

}  // namespace morvane::bridge
