// The JSON reader of the Ozon pipe: one value with white space around it,
// nothing else after it, at most 128 levels of nesting.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace morvane::ozon {

inline constexpr int kMaxJsonDepth = 128;

// The value, or the reader's description of the fault followed by
// " at line L column C" when a position is known.
std::expected<nlohmann::json, std::string> parse_pipe_json(std::string_view text);

}  // namespace morvane::ozon
