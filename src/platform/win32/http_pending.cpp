// platform/http.h on Win32 until WinHTTP is in: every URL is refused, so an
// update check fails with its own text and nothing is fetched.
#include "platform/http.h"

namespace morvane::platform {

std::expected<Url, std::string> parse_url(std::string_view) {
  return std::unexpected(std::string("HTTPS не поддерживается в этой сборке"));
}

std::expected<void, HttpError> http_get(const Url&, const HttpRequest&, const HttpHandlers&) {
  return std::unexpected(HttpError{HttpError::Kind::transport, "HTTPS не поддерживается в этой сборке"});
}

}  // namespace morvane::platform
