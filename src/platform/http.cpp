// The part of http_get that is the same for every backend: what is refused
// before a request goes out, and the status and size limits applied to what
// the client delivers.
#include "platform/http.h"

#include "platform/http_backend.h"

namespace morvane::platform {

std::expected<void, HttpError> http_get(const Url& url, const HttpRequest& request, const HttpHandlers& handlers) {
  const std::string& host = url.host();
  if (url.scheme() != "https") return std::unexpected(http_error(HttpStage::request, host));
  if (request.deadline && *request.deadline <= mono_now())
    return std::unexpected(http_error(HttpStage::deadline, host));

  // A limit's refusal stops the client through its handler; the refusal,
  // not the stop, is then the answer.
  std::optional<HttpError> refusal;
  std::uint64_t received = 0;
  HttpHandlers limited;
  limited.on_head = [&](const HttpHead& head) {
    if (request.success_only && (head.status < 200 || head.status > 299)) {
      refusal = HttpError{HttpStage::status, host, head.status};
      return false;
    }
    if (request.body_limit && head.content_length && *head.content_length > *request.body_limit) {
      refusal = http_error(HttpStage::size, host);
      return false;
    }
    return !handlers.on_head || handlers.on_head(head);
  };
  limited.on_chunk = [&](std::string_view chunk) {
    if (request.body_limit && chunk.size() > *request.body_limit - received) {
      refusal = http_error(HttpStage::size, host);
      return false;
    }
    received += chunk.size();
    return !handlers.on_chunk || handlers.on_chunk(chunk);
  };
  auto done = http_exchange(url, request, limited);
  if (refusal) return std::unexpected(std::move(*refusal));
  return done;
}

}  // namespace morvane::platform
