/*
 * Turns one SQLite value into text or a millisecond mark by switching on its storage class, so a
 * column of an unexpected class gives a converted value or none; both readers fetch text bytes
 * through the same helper.
 */
#include "wbdb/sql_value.h"

#include <sqlite3.h>

#include "text/utf8.h"
#include "text/white_space.h"
#include "wbdb/number_text.h"

namespace morvane {

namespace {
std::string_view value_bytes(sqlite3_value* value) {
  // The text call comes first because it may convert the value to UTF-8; the length asked for
  // afterwards then belongs to these bytes.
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
