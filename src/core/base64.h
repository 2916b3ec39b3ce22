// Base64 of the standard alphabet ("+", "/"), through libsodium.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// Padded with "=" to a multiple of four characters, no line breaks.
std::string base64_encode(std::string_view bytes);

// Strict: every character is used and nothing is ignored (no spaces, no text
// after the end); `padded` says whether the text ends with its "=" padding
// or has none. None when the text is not such Base64.
std::optional<std::string> base64_decode(std::string_view text, bool padded = true);

}  // namespace morvane
