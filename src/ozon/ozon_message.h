// One request line of the Ozon pipe (OzonMessage) and its reply: "hello" and
// "ping" answer the handshake, "event" carries an acceptance. Every parsed
// line counts as contact with the extension.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/json_text.h"

namespace morvane::ozon {

// How the pipe's lines are read (and the relay's, so both give one error
// text): a byte-order mark is not JSON on the pipe.
inline constexpr JsonReadOptions kPipeJson{.refuse_bom = true};

// How many characters of `extensionVersion` are kept.
inline constexpr std::size_t kExtensionVersionChars = 32;

nlohmann::json handle_ozon_line(Core& core, std::string_view line);

}  // namespace morvane::ozon
