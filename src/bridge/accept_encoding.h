// Reading a request's Accept-Encoding header: whether the client takes a
// given content coding.
#pragma once

#include <string_view>

namespace morvane::bridge {

// True when `header` lists `coding` (case-insensitive) with a weight above
// zero, or lists "*" above zero without naming `coding` itself. "br;q=0"
// refuses brotli; a missing or empty header accepts no coding.
bool accepts_encoding(std::string_view header, std::string_view coding);

}  // namespace morvane::bridge
