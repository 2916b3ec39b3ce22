// The program's one JSON reader. Every format that reads JSON text goes
// through it: settings.json, the Ozon pipe's lines, the native messages of the
// browser. It adds what those formats need to the library's parser: a depth
// limit of 128 (deeper nesting is an error, never a crash), the top-level
// object's keys in the order written with duplicates kept, and errors that end
// with " at line L column C".
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace morvane {

inline constexpr int kMaxJsonDepth = 128;

struct JsonReadOptions {
  // The library skips a leading UTF-8 byte-order mark; a protocol that does
  // not allow one refuses it as the first character instead.
  bool refuse_bom = false;
  // Fill ParsedJson::top_keys (a repeated key is otherwise invisible: the
  // value keeps the last one).
  bool top_keys = false;
  // Fill ParsedJson::repeated_keys.
  bool repeated_keys = false;
};

struct ParsedJson {
  nlohmann::json value;
  // Keys of the top-level object in the order written, duplicates repeated;
  // empty unless JsonReadOptions::top_keys was asked for.
  std::vector<std::string> top_keys;
  // Every key written again in the same object, at any depth, as a JSON
  // pointer to it ("/platforms/windows-x86_64/url"), in reading order; empty
  // unless JsonReadOptions::repeated_keys was asked for.
  std::vector<std::string> repeated_keys;
};

// Parses one JSON value; only white space may follow it. The error text is
// the reader's description followed by " at line L column C": 1-based, with
// columns counted in characters (an invalid UTF-8 sequence counts as one), so
// the same text gives the same position wherever it is read.
std::expected<ParsedJson, std::string> parse_json_text(std::string_view text, JsonReadOptions options = {});

}  // namespace morvane
