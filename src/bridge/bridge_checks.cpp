/*
 * Checks single request headers for the loopback bridge: Host and Origin against the bridge's own
 * port, the content type, and the headers that describe a body. The functions keep no state and
 * read only their arguments. body_refusal returns the status and text of the first objection, or
 * nothing when it has none.
 */
#include "bridge/bridge_checks.h"

#include <algorithm>
#include <string>

namespace morvane::bridge {

namespace {

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool host_allowed(std::string_view host, int port) {
  std::string h = lower_ascii(host), p = ":" + std::to_string(port);
  // The port is part of the match: with port 8080 "LOCALHOST:8080" passes, while a bare
  // "localhost" does not.
  return h == "127.0.0.1" + p || h == "localhost" + p;
}

bool origin_allowed(std::optional<std::string_view> origin, int port) {
  // A request without an Origin header passes; one that is present must match exactly, so the
  // literal "null" is refused.
  if (!origin) return true;
  std::string o = lower_ascii(*origin), p = ":" + std::to_string(port);
  return o == "http://127.0.0.1" + p || o == "http://localhost" + p;
}

bool is_json_content_type(std::string_view content_type) {
  std::string_view media = content_type.substr(0, content_type.find(';'));
  return lower_ascii(trim_ascii(media)) == "application/json";
}

std::optional<Refusal> body_refusal(std::optional<std::string_view> content_length,
                                    std::optional<std::string_view> transfer_encoding,
                                    std::optional<std::string_view> content_encoding) {
  if (content_encoding && lower_ascii(trim_ascii(*content_encoding)) != "identity")
    return Refusal{415, "the request body must not be compressed"};
  if (transfer_encoding && lower_ascii(trim_ascii(*transfer_encoding)) != "chunked")
    return Refusal{501, "the only transfer coding is chunked"};
  if (!content_length) return std::nullopt;
  std::string_view digits = trim_ascii(*content_length);
  // A sign or a list such as "5, 5" fails here too, so the loop below meets digits only.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return Refusal{400, "the request's Content-Length is no number"};
  // Leading zeros aside, more digits than the limit has is over it.
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
  // A value like "000" still has one digit left, because the npos of the search is cut down to
  // size - 1, and it counts as 0.
  std::size_t length = 0;
  for (char c : digits) {
    // Stopping once the limit is passed keeps a very long number from overflowing `length` and
    // wrapping back to a small one.
    if (length > kMaxBodyBytes) break;
    length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  if (length > kMaxBodyBytes) return Refusal{413, "the request body is too large"};
  return std::nullopt;
}

}  // namespace morvane::bridge
