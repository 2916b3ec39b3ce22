// HTTPS requests: a GET of a parsed URL (platform/url.h), its head and its
// body handed over piece by piece. Each backend uses its system's HTTP client
// and builds the request from the URL's parts. Rules that always hold: https
// only, the peer's certificate and host name are verified (against the
// system's roots, or against the one trust anchor the caller gives), no
// redirect is followed (a 3xx comes back as its status), no content encoding
// is asked for or undone, the system's proxy settings apply.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/url.h"

namespace morvane::platform {

struct HttpHead {
  int status = 0;
  // Content-Length when the body's exact length is known.
  std::optional<std::uint64_t> content_length;
};

struct HttpRequest {
  std::vector<std::pair<std::string, std::string>> headers;
  // The whole exchange, from connecting to the last byte of the body (0: none).
  std::chrono::milliseconds timeout{0};
  // When set, the request is abandoned at this moment (HttpError::Kind::deadline).
  std::optional<MonoTime> deadline;
  // The PEM text of the root CA certificate to trust in place of the
  // system's roots: the server's chain must end at exactly this certificate
  // (or at one of them, when the text holds several); the host name and the
  // dates are checked as ever. "" = the system's verification.
  std::string trust_anchor;
};

struct HttpError {
  enum class Kind {
    transport,  // resolution, connection, TLS, time-out, a broken body
    deadline,   // the caller's deadline came first
    stopped,    // a handler asked to stop
  };
  Kind kind = Kind::transport;
  std::string message;  // the client's text (transport), user-facing
};

struct HttpHandlers {
  // Called once, when the response head is complete; false stops the request.
  std::function<bool(const HttpHead&)> on_head;
  // Called for every piece of the body as it arrives; false stops the request.
  std::function<bool(std::string_view chunk)> on_chunk;
};

// Refusal of a URL whose scheme is not https, before anything is sent.
inline constexpr const char* kHttpsOnly = "Адрес не https: соединение без шифрования не выполняется";

// A GET of `url`. Succeeds when the body has ended (whatever the status).
std::expected<void, HttpError> http_get(const Url& url, const HttpRequest& request, const HttpHandlers& handlers);

}  // namespace morvane::platform
