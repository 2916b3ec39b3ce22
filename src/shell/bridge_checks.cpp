/*
 * Compares a request's Host, Origin and Content-Type with the few values the bridge accepts. Whole
 * strings are compared, ignoring ASCII case, so a longer name that merely begins with "localhost"
 * does not pass.
 */
#include "shell/bridge_checks.h"

#include <string>

namespace morvane::shell {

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
  return h == "127.0.0.1" + p || h == "localhost" + p;
}

bool origin_allowed(std::optional<std::string_view> origin, int port) {
  // Only a missing Origin passes unseen; the text "null", which browsers send for sandboxed pages,
  // matches neither address below.
  if (!origin) return true;
  std::string o = lower_ascii(*origin), p = ":" + std::to_string(port);
  return o == "http://127.0.0.1" + p || o == "http://localhost" + p;
}

bool is_json_content_type(std::string_view content_type) {
  // Without a ';' find() returns npos, and substr() keeps the whole text.
  std::string_view media = content_type.substr(0, content_type.find(';'));
  return lower_ascii(trim_ascii(media)) == "application/json";
}

}  // namespace morvane::shell
