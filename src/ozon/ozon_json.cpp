#include "ozon/ozon_json.h"

#include <cstddef>
#include <optional>

namespace morvane::ozon {

namespace {

using Json = nlohmann::json;
using DomParser = nlohmann::detail::json_sax_dom_parser<Json>;

// Builds the value like the library's own parser, but stops at the first
// container that would go past the depth limit.
class DepthLimitedSax {
 public:
  explicit DepthLimitedSax(Json& root) : dom_(root, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
  bool string(Json::string_t& v) { return dom_.string(v); }
  bool binary(Json::binary_t& v) { return dom_.binary(v); }
  bool key(Json::string_t& v) { return dom_.key(v); }
  bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& ex) {
    message_ = ex.what();
    return dom_.parse_error(position, token, ex);
  }

  bool too_deep() const { return too_deep_; }
  const std::optional<std::string>& message() const { return message_; }

 private:
  bool enter() {
    if (++depth_ > kMaxJsonDepth) too_deep_ = true;
    return !too_deep_;
  }

  DomParser dom_;
  int depth_ = 0;
  bool too_deep_ = false;
  std::optional<std::string> message_;
};

std::string position_text(std::size_t line, std::size_t column) {
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// The library writes "[json.exception.parse_error.N] parse error at line L,
// column C: DESCRIPTION"; the pipe's form is "DESCRIPTION at line L column C".
std::string pipe_error_text(const std::string& what) {
  std::size_t colon = what.find(": ");
  std::string description = colon == std::string::npos ? what : what.substr(colon + 2);
  static constexpr std::string_view kLine = " at line ";
  static constexpr std::string_view kColumn = ", column ";
  std::size_t at = what.find(kLine);
  if (at == std::string::npos || at > colon) return description;
  std::size_t comma = what.find(kColumn, at);
  if (comma == std::string::npos || comma > colon) return description;
  std::string line = what.substr(at + kLine.size(), comma - at - kLine.size());
  std::string column = what.substr(comma + kColumn.size(), colon - comma - kColumn.size());
  return description + " at line " + line + " column " + column;
}

// Where the first bracket past the depth limit stands: the text parsed
// cleanly up to it, so tracking strings and escapes is enough.
std::string too_deep_text(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  std::size_t line = 1;
  std::size_t column = 0;
  for (char c : text) {
    ++column;
    if (c == '\n') {
      ++line;
      column = 0;
    }
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) break;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return "recursion limit exceeded" + position_text(line, column);
}

}  // namespace

std::expected<Json, std::string> parse_pipe_json(std::string_view text) {
  // The library skips a byte order mark; the pipe's reader does not.
  if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected("expected value" + position_text(1, 1));
  Json value;
  DepthLimitedSax sax(value);
  bool ok = Json::sax_parse(text.begin(), text.end(), &sax);
  if (sax.too_deep()) return std::unexpected(too_deep_text(text));
  if (!ok || value.is_discarded()) {
    if (sax.message()) return std::unexpected(pipe_error_text(*sax.message()));
    return std::unexpected(std::string("invalid JSON"));
  }
  return value;
}

}  // namespace morvane::ozon
