// OzonReply: the reply lines of the Ozon pipe. Compact JSON, keys in
// ascending byte order, non-ASCII characters as raw UTF-8.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace morvane::ozon {

// {"error": text, "ok": false, "status": "bad_request"}: a parse error or a
// field that failed its rule.
nlohmann::json reply_bad_request(std::string_view error);
// The value is not a message of a known type.
nlohmann::json reply_unknown_type();
// "hello" and "ping".
nlohmann::json reply_connected();
// An event that passed the field rules, whatever happened to it next.
nlohmann::json reply_accepted();

// The reply as written to the pipe: compact JSON and a line feed.
std::string reply_line(const nlohmann::json& reply);

}  // namespace morvane::ozon
