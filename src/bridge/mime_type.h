// The Content-Type under which the bridge serves an embedded file.
#pragma once

#include <string_view>

namespace morvane::bridge {

// By the key's extension; module scripts must be "text/javascript" for the
// browser engine to run them. Unknown extensions are plain bytes.
std::string_view mime_type(std::string_view key);

}  // namespace morvane::bridge
