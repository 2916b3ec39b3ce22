// Codes read from the corner QR code of a WB item: "*" and the item number in
// URL-safe Base64 (big-endian bytes and one check byte). Turned back into the
// decimal number the WB database knows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// The decimal code of a corner-QR text; none when the text is not one (the
// caller then keeps the text as it is).
std::optional<std::string> decode_corner_qr(std::string_view text);

}  // namespace morvane
