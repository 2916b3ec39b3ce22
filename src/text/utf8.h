// UTF-8: validation, decoding into scalar values, encoding, and the one rule
// for text that is not UTF-8: each maximal invalid subpart (the longest start
// of a sequence that could still have become valid, or else one byte) stands
// for one U+FFFD, as Unicode recommends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One step of decoding at a byte offset: the scalar value and its length, or,
// where the bytes are not UTF-8, ok false with the length of the invalid
// subpart that one U+FFFD replaces (at least 1).
struct Utf8Step {
  char32_t c = kReplacementCharacter;
  std::size_t length = 1;
  bool ok = false;
};
// `at` must be below s.size().
Utf8Step utf8_step(std::string_view s, std::size_t at);

bool is_valid_utf8(std::string_view s);
// Decodes valid UTF-8 into scalar values (invalid input gives none).
std::optional<std::vector<char32_t>> utf8_decode(std::string_view s);
// Decodes UTF-8 with invalid subparts as U+FFFD, so a damaged text still
// shows something instead of vanishing.
std::vector<char32_t> utf8_decode_lossy(std::string_view s);
// The text with invalid subparts replaced by U+FFFD: always valid UTF-8.
std::string utf8_lossy(std::string_view bytes);
void utf8_append(std::string& out, char32_t c);
// Number of characters (an invalid subpart counts as one).
std::size_t utf8_length(std::string_view s);
// The first `count` characters of the text, as its own bytes (all of them
// when it is shorter).
std::string first_chars(std::string_view text, std::size_t count);
// The last `count` characters, likewise.
std::string last_chars(std::string_view text, std::size_t count);

}  // namespace morvane
