#include "wbdb/sql_value.h"

#include <sqlite3.h>

#include "core/text.h"
#include "wbdb/number_text.h"

namespace morvane {

namespace {

bool in_range(unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

// Length of the valid sequence at s[i], or 0 with `bad` set to the number of
// bytes of the maximal invalid subpart that one U+FFFD replaces.
std::size_t valid_length(std::string_view s, std::size_t i, std::size_t& bad) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char b0 = at(0);
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
  if (in_range(b0, 0xC2, 0xDF)) {
    need = 1;
  } else if (b0 == 0xE0) {
    need = 2, lo = 0xA0;
  } else if (in_range(b0, 0xE1, 0xEC) || in_range(b0, 0xEE, 0xEF)) {
    need = 2;
  } else if (b0 == 0xED) {
    need = 2, hi = 0x9F;
  } else if (b0 == 0xF0) {
    need = 3, lo = 0x90;
  } else if (in_range(b0, 0xF1, 0xF3)) {
    need = 3;
  } else if (b0 == 0xF4) {
    need = 3, hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    bool ok = i + k < s.size() && (k == 1 ? in_range(at(k), lo, hi) : in_range(at(k), 0x80, 0xBF));
    if (!ok) {
      bad = k;
      return 0;
    }
  }
  return need + 1;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad = 0;
    std::size_t n = valid_length(bytes, i, bad);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      i += bad;
    }
  }
  return out;
}

namespace {
std::string_view value_bytes(sqlite3_value* value) {
  const auto* p = sqlite3_value_text(value);
  int n = sqlite3_value_bytes(value);
  if (!p || n <= 0) return {};
  return {reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)};
}
}  // namespace

std::optional<std::string> sql_value_text(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return std::to_string(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
      return real_text(sqlite3_value_double(value));
    case SQLITE_TEXT:
      return utf8_lossy(value_bytes(value));
    default:
      return std::nullopt;
  }
}

std::optional<std::int64_t> sql_value_mark(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return sqlite3_value_int64(value);
    case SQLITE_FLOAT:
      return truncate_to_i64(sqlite3_value_double(value));
    case SQLITE_TEXT: {
      std::string text = utf8_lossy(value_bytes(value));
      return parse_i64_text(trim_white_space(text));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace morvane
