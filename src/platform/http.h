// HTTPS requests: a GET of a parsed URL (platform/url.h), its head and its
// body handed over piece by piece. Each backend uses its system's HTTP client
// and builds the request from the URL's parts. Rules that always hold: https
// only, the peer's certificate and host name are verified (against the
// system's roots, or against the one trust anchor the caller gives), no
// redirect is followed (a 3xx comes back as its status), no content encoding
// is asked for or undone, the system's proxy settings apply, and a body that
// ends before the length its head declared is a broken answer
// (HttpStage::response), never a whole one.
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
  // When set, the request is abandoned at this moment (HttpStage::deadline).
  std::optional<MonoTime> deadline;
  // The PEM text of the root CA certificate to trust in place of the
  // system's roots: the server's chain must end at exactly this certificate
  // (or at one of them, when the text holds several); the host name and the
  // dates are checked as ever. "" = the system's verification.
  std::string trust_anchor;
  // The longest body taken (HttpStage::size): a larger declared length ends
  // the request before the body, and the piece that would cross the limit is
  // not handed over.
  std::optional<std::uint64_t> body_limit;
  // Only a status from 200 to 299 is an answer: any other ends the request
  // before on_head (HttpStage::status). Off, every status comes back as it is.
  bool success_only = false;
};

// Where a request failed. Both backends sort their client's failures into
// these, so a caller decides on the stage, and words it, the same for every
// client.
enum class HttpStage {
  request,   // not made: not https, a trust anchor without a certificate, the client would not start
  address,   // the server's name (or the proxy's) does not resolve
  connect,   // no connection: refused, unreachable, cut off before the handshake
  tls,       // the handshake, the certificate chain or the host name it names
  response,  // the answer broke off or is not HTTP
  timeout,   // the request's own time-out ran out
  deadline,  // the caller's deadline came first
  size,      // the body is longer than body_limit
  status,    // a status outside 200 to 299, under success_only
  stopped,   // a handler asked to stop
};

struct HttpError {
  HttpStage stage = HttpStage::response;
  // The server asked, as the URL names it.
  std::string host;
  // HttpStage::status: the status received.
  int status = 0;
};

inline HttpError http_error(HttpStage stage, std::string host) { return HttpError{stage, std::move(host), 0}; }

struct HttpHandlers {
  // Called once, when the response head is complete; false stops the request.
  std::function<bool(const HttpHead&)> on_head;
  // Called for every piece of the body as it arrives; false stops the request.
  std::function<bool(std::string_view chunk)> on_chunk;
};

// A GET of `url`. Succeeds when the body has ended (whatever the status,
// unless success_only).
std::expected<void, HttpError> http_get(const Url& url, const HttpRequest& request, const HttpHandlers& handlers);

}  // namespace morvane::platform
