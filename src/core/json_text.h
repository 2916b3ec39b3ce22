// Reading JSON text the way the program's formats need it: a depth limit of
// 128 (deeper nesting is an error, never a crash), the top-level object's keys
// in the order written with duplicates noted, and errors that end with
// " at line L column C".
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace morvane {

inline constexpr int kMaxJsonDepth = 128;

struct ParsedJson {
  nlohmann::json value;
  // Keys of the top-level object in the order written (duplicates repeated).
  std::vector<std::string> top_keys;
  // Every key written again in the same object, at any depth, as a JSON
  // pointer to it ("/platforms/windows-x86_64/url"), in reading order.
  std::vector<std::string> repeated_keys;
};

// Parses one JSON value; only white space may follow it. The error text is
// the reader's message followed by " at line L column C" (1-based, columns
// counted in characters).
std::expected<ParsedJson, std::string> parse_json_text(std::string_view text);

// " at line L column C" for a byte offset of the text.
std::string json_position_suffix(std::string_view text, std::size_t byte_offset);

}  // namespace morvane
