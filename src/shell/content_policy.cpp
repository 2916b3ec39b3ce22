#include "shell/content_policy.h"

namespace morvane::shell {

namespace {

// Five directives: network requests only to the own origin, the "ipc:"
// scheme and the bridge's origin.
std::string configured_policy(std::string_view ipc_origin) {
  return "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
         "font-src 'self' data:; connect-src 'self' ipc: " +
         std::string(ipc_origin);
}

}  // namespace

std::string page_policy(std::string_view ipc_origin, const std::vector<std::string>& script_hashes) {
  std::string policy = configured_policy(ipc_origin) + "; script-src 'self'";
  for (const auto& h : script_hashes) policy += " " + h;
  return policy;
}

}  // namespace morvane::shell
