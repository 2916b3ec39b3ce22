#include "ozon/ozon_reply.h"

namespace morvane::ozon {

nlohmann::json reply_bad_request(std::string_view error) {
  return {{"error", std::string(error)}, {"ok", false}, {"status", "bad_request"}};
}

nlohmann::json reply_unknown_type() { return reply_bad_request("unknown_type"); }

nlohmann::json reply_connected() { return {{"ok", true}, {"status", "connected"}, {"version", 1}}; }

nlohmann::json reply_accepted() { return {{"accepted", true}, {"ok", true}, {"status", "connected"}}; }

std::string reply_line(const nlohmann::json& reply) {
  // Replacing instead of throwing: a reply must never take the server down.
  return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace morvane::ozon
