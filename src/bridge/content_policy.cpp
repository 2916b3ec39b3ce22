#include "bridge/content_policy.h"

namespace morvane::bridge {

namespace {

// Five directives: network requests only to the own origin, the "ipc:"
// scheme and the origin of the shell's IPC endpoint; the text is the
// configured policy word for word. This shell's IPC is the loopback bridge,
// which also serves the page, so `ipc_origin` is the bridge's origin (the
// page's own) and nothing calls an "ipc:" address. Both stay so the policy
// keeps its fixed text; neither lets the page reach anything more.
std::string configured_policy(std::string_view ipc_origin) {
  return "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
         "font-src 'self' data:; connect-src 'self' ipc: " +
         std::string(ipc_origin);
}

}  // namespace

std::string page_policy(std::string_view ipc_origin, const std::vector<std::string>& script_hashes) {
  std::string policy = configured_policy(ipc_origin) + "; script-src 'self'";
  for (const auto& h : script_hashes) policy += " " + h;
  // The tab that holds the token may go on to a page of another loopback
  // port; framed by it, our page would run its commands for clicks the user
  // does not mean. No page may frame ours.
  return policy + "; " + kNoFraming;
}

}  // namespace morvane::bridge
