#include "core/json_text.h"

#include <set>
#include <string>

#include "core/text.h"

namespace morvane {

namespace {

using json = nlohmann::json;

// Builds the value like nlohmann's own DOM parser, with a depth limit and a
// record of the top-level keys.
class LimitedSax : public nlohmann::json_sax<json> {
 public:
  explicit LimitedSax(ParsedJson& out) : out_(out) {}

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
    if (stack_.size() == 1) out_.top_keys.push_back(k);
    if (!frames_.back().keys.insert(k).second) out_.repeated_keys.push_back(frames_.back().pointer + "/" + escaped(k));
    key_ = k;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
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
    std::string pointer;
    if (!frames_.empty())
      pointer = frames_.back().pointer + "/" +
                (stack_.back()->is_array() ? std::to_string(stack_.back()->size()) : escaped(key_));
    frames_.push_back(Frame{std::move(pointer), {}});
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
    frames_.pop_back();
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

  struct Frame {
    std::string pointer;
    std::set<std::string> keys;
  };
  std::vector<Frame> frames_;

  ParsedJson& out_;
  std::vector<json*> stack_;
  std::string key_;
};

// The reader quotes what it last read, which may be invalid UTF-8; the
// message must stay a valid text wherever it goes.
std::string valid_text(const std::string& s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t n = 1;
    while (i + n <= s.size() && !is_valid_utf8(s.substr(i, n)) && n < 4) ++n;
    if (i + n <= s.size() && is_valid_utf8(s.substr(i, n))) {
      out.append(s, i, n);
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// nlohmann's messages carry a prefix and their own position; keep the reason.
std::string reason_of(const std::string& what) {
  std::string s = valid_text(what);
  if (auto p = s.find("] "); p != std::string::npos) s = s.substr(p + 2);
  if (auto p = s.find(": "); p != std::string::npos && s.rfind("parse error", 0) == 0) s = s.substr(p + 2);
  return s;
}

}  // namespace

std::string json_position_suffix(std::string_view text, std::size_t byte_offset) {
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < byte_offset && i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      column = 0;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::expected<ParsedJson, std::string> parse_json_text(std::string_view text) {
  ParsedJson out;
  LimitedSax sax(out);
  bool ok = false;
  std::size_t consumed = text.size();
  try {
    ok = json::sax_parse(text.begin(), text.end(), &sax, json::input_format_t::json, true, false);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  if (ok) return out;
  if (sax.too_deep) {
    // The lexer stopped at the opening bracket that went one level too deep.
    std::size_t depth = 0, pos = 0;
    bool in_string = false, escaped = false;
    for (; pos < text.size(); ++pos) {
      char c = text[pos];
      if (in_string) {
        if (escaped) escaped = false;
        else if (c == '\\') escaped = true;
        else if (c == '"') in_string = false;
        continue;
      }
      if (c == '"') in_string = true;
      else if (c == '[' || c == '{') {
        if (++depth > static_cast<std::size_t>(kMaxJsonDepth)) break;
      } else if (c == ']' || c == '}') {
        --depth;
      }
    }
    consumed = pos + 1;
    return std::unexpected("recursion limit exceeded" + json_position_suffix(text, consumed));
  }
  consumed = sax.error_position;
  return std::unexpected(reason_of(sax.error) + json_position_suffix(text, consumed));
}

}  // namespace morvane
