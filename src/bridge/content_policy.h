// The page's content-security policy as the bridge sends it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane::bridge {

// The directive that no page may frame ours (with X-Frame-Options: DENY on
// every answer, for browsers that read only that).
inline constexpr const char* kNoFraming = "frame-ancestors 'none'";

// Five directives (network requests only to the own origin, the "ipc:" scheme
// and the origin of the shell's IPC endpoint `ipc_origin`, which is the
// bridge's), the served page's "script-src": 'self' and the page's script
// hashes, and kNoFraming.
std::string page_policy(std::string_view ipc_origin, const std::vector<std::string>& script_hashes);

}  // namespace morvane::bridge
