// The standard reason phrase of an HTTP status code (RFC 9110 and the IANA
// registry), as shown in download errors: "404 Not Found".
#pragma once

#include <string>

namespace morvane {

// "{code} {phrase}", or "{code} <unknown status code>" for a code without one.
std::string status_with_reason(int code);

}  // namespace morvane
