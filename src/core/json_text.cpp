#include "core/json_text.h"

#include <algorithm>
#include <set>
#include <string>

#include "text/utf8.h"

namespace morvane {

namespace {

using json = nlohmann::json;

// Builds the value like nlohmann's own DOM parser, with a depth limit and a
// record of the top-level keys.
class LimitedSax : public nlohmann::json_sax<json> {
 public:
  LimitedSax(ParsedJson& out, const JsonReadOptions& options) : out_(out), options_(options) {}

  bool null() override { return put(nullptr); }
  bool boolean(bool v) override { return put(v); }
  bool number_integer(number_integer_t v) override { return put(v); }
  bool number_unsigned(number_unsigned_t v) override { return put(v); }
  bool number_float(number_float_t v, const string_t&) override { return put(v); }
  bool string(string_t& v) override { return put(v); }
  bool binary(binary_t& v) override { return put(json::binary(v)); }

  bool start_object(std::size_t) override { return open(json::object()); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_array() override { return close(); }

  bool key(string_t& k) override {
    if (options_.top_keys && stack_.size() == 1) out_.top_keys.push_back(k);
    if (options_.repeated_keys && !frames_.back().keys.insert(k).second)
      out_.repeated_keys.push_back(frames_.back().pointer + "/" + escaped(k));
    key_ = k;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const json::exception& ex) override {
    error_position = position;
    error = ex.what();
    return false;
  }

  bool too_deep = false;
  std::size_t error_position = 0;
  std::string error;

 private:
  bool put(json v) {
    if (stack_.empty()) {
      out_.value = std::move(v);
      return true;
    }
    json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
    } else {
      top[key_] = std::move(v);  // a repeated key keeps its last value
    }
    return true;
  }

  bool open(json v) {
    if (static_cast<int>(stack_.size()) >= kMaxJsonDepth) {
      too_deep = true;
      return false;
    }
    if (options_.repeated_keys) {
      std::string pointer;
      if (!frames_.empty())
        pointer = frames_.back().pointer + "/" +
                  (stack_.back()->is_array() ? std::to_string(stack_.back()->size()) : escaped(key_));
      frames_.push_back(Frame{std::move(pointer), {}});
    }
    json* slot = nullptr;
    if (stack_.empty()) {
      out_.value = std::move(v);
      slot = &out_.value;
    } else if (stack_.back()->is_array()) {
      stack_.back()->push_back(std::move(v));
      slot = &stack_.back()->back();
    } else {
      json& parent = *stack_.back();
      parent[key_] = std::move(v);
      slot = &parent[key_];
    }
    stack_.push_back(slot);
    return true;
  }

  bool close() {
    stack_.pop_back();
    if (options_.repeated_keys) frames_.pop_back();
    return true;
  }

  // A key as a JSON pointer step ("~" and "/" escaped).
  static std::string escaped(const std::string& k) {
    std::string out;
    for (char c : k) {
      if (c == '~') out += "~0";
      else if (c == '/') out += "~1";
      else out += c;
    }
    return out;
  }

  // One open container: its pointer and, for an object, the keys seen.
  struct Frame {
    std::string pointer;
    std::set<std::string> keys;
  };

  ParsedJson& out_;
  JsonReadOptions options_;
  std::vector<Frame> frames_;
  std::vector<json*> stack_;
  std::string key_;
};

// nlohmann's messages carry a prefix and their own position; keep the reason.
std::string reason_of(const std::string& what) {
  // The reader quotes what it last read, which may be invalid UTF-8; the
  // message must stay a valid text wherever it goes.
  std::string s = utf8_lossy(what);
  if (auto p = s.find("] "); p != std::string::npos) s = s.substr(p + 2);
  if (auto p = s.find(": "); p != std::string::npos && s.rfind("parse error", 0) == 0) s = s.substr(p + 2);
  return s;
}

// " at line L column C" for the reader's offset: the bytes it consumed, the
// end of the input counting as one more.
std::string position_suffix(std::string_view text, std::size_t offset) {
  const std::size_t end = std::min(offset, text.size());
  const std::string_view before = text.substr(0, end);
  const std::size_t last_lf = before.rfind('\n');
  const std::size_t line_start = last_lf == std::string_view::npos ? 0 : last_lf + 1;
  const auto line = 1 + static_cast<std::size_t>(std::ranges::count(before, '\n'));
  const std::size_t column = utf8_length(before.substr(line_start)) + (offset - end);
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// The offset just past the first bracket that opens level kMaxJsonDepth + 1:
// the text parsed cleanly up to it, so tracking strings and escapes is enough.
std::size_t too_deep_offset(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > static_cast<std::size_t>(kMaxJsonDepth)) return pos + 1;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

}  // namespace

std::expected<ParsedJson, std::string> parse_json_text(std::string_view text, JsonReadOptions options) {
  if (options.refuse_bom && text.starts_with("\xEF\xBB\xBF"))
    return std::unexpected("unexpected byte order mark" + position_suffix(text, 1));
  ParsedJson out;
  LimitedSax sax(out, options);
  bool ok = false;
  try {
    ok = json::sax_parse(text.begin(), text.end(), &sax, json::input_format_t::json, true, false);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  if (ok) return out;
  if (sax.too_deep) return std::unexpected("recursion limit exceeded" + position_suffix(text, too_deep_offset(text)));
  return std::unexpected(reason_of(sax.error) + position_suffix(text, sax.error_position));
}

}  // namespace morvane
