// HTTPS requests and URL parsing. On Windows this is WinHTTP; each backend
// uses its system's HTTP client. One parser serves every caller, and a request is made from the
// parsed URL itself, so the address a caller tested is the address fetched.
// Rules that always hold: https only, the peer's certificate and host name are
// verified (against the system's roots, or a CA file the caller names), no
// redirect is followed, no content encoding is asked for or undone.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace morvane::platform {

struct UrlHandle;

// A parsed absolute URL.
class Url {
 public:
  // The URL in the parser's normal form.
  const std::string& text() const { return text_; }
  // Lower case, as the parser leaves it.
  const std::string& scheme() const { return scheme_; }
  // The host name in ASCII lower case; "" when the URL has none.
  const std::string& host() const { return host_; }
  // The port written in the URL, if any.
  std::optional<int> port() const { return port_; }

  const UrlHandle* handle() const { return handle_.get(); }

 private:
  friend std::expected<Url, std::string> parse_url(std::string_view text);
  std::shared_ptr<const UrlHandle> handle_;
  std::string text_, scheme_, host_;
  std::optional<int> port_;
};

// Parses an absolute URL; the error is the parser's own text.
std::expected<Url, std::string> parse_url(std::string_view text);

struct HttpHead {
  int status = 0;
  // Content-Length when the body's exact length is known.
  std::optional<std::uint64_t> content_length;
};

struct HttpRequest {
  std::vector<std::pair<std::string, std::string>> headers;
  // The whole exchange, from connecting to the last byte of the body.
  std::chrono::milliseconds timeout{0};
  // When set, the request is abandoned at this moment (HttpFailure::deadline).
  std::optional<MonoTime> deadline;
  // PEM file of the CA to trust in place of the system's roots ("" = system).
  std::string ca_file;
};

struct HttpError {
  enum class Kind {
    transport,  // resolution, connection, TLS, time-out, a broken body
    deadline,   // the caller's deadline came first
    stopped,    // a handler asked to stop
  };
  Kind kind = Kind::transport;
  std::string message;  // the client's text (transport)
};

struct HttpHandlers {
  // Called once, when the response head is complete; false stops the request.
  std::function<bool(const HttpHead&)> on_head;
  // Called for every piece of the body as it arrives; false stops the request.
  std::function<bool(std::string_view chunk)> on_chunk;
};

// A GET of `url`. Succeeds when the body has ended (whatever the status).
std::expected<void, HttpError> http_get(const Url& url, const HttpRequest& request, const HttpHandlers& handlers);

}  // namespace morvane::platform
