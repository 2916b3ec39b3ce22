// The update endpoint: which text is used and how its placeholders are filled.
#pragma once

#include <string>
#include <string_view>

namespace morvane {

// MORVANE_UPDATE_URL when it is set, valid Unicode and not empty (not
// trimmed); the built-in template otherwise.
std::string update_endpoint_text(std::string_view built_in);

// Fills {{current_version}} ("+" and control characters percent-encoded),
// {{target}} "windows", {{arch}} "x86_64" and {{bundle_type}} "nsis", their
// percent-encoded forms first.
std::string fill_update_endpoint(std::string_view url, std::string_view current_version);

}  // namespace morvane
