// What each backend gives platform/http.cpp: the exchange itself, with the
// client's failures sorted into stages (http_error). The rules that are the
// same for every client (https only, a passed deadline, the status and size
// limits) are http.cpp's. Private to the platform layer.
#pragma once

#include <expected>

#include "platform/http.h"

namespace morvane::platform {

// The GET of an https `url`; the handlers are called as http_get's are.
std::expected<void, HttpError> http_exchange(const Url& url, const HttpRequest& request,
                                             const HttpHandlers& handlers);

}  // namespace morvane::platform
