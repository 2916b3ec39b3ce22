// Reading the values of the WB database, whose columns may hold any class of
// value (integer, real, text, NULL, blob) whatever the WB application meant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3_value;

namespace morvane {

// Integer: decimal; real: shortest positional text; text: the bytes as UTF-8
// (invalid sequences replaced); NULL and blob: none.
std::optional<std::string> sql_value_text(sqlite3_value* value);

// An acceptance mark in milliseconds: an integer as is, a real truncated
// (clamped, NaN 0), a text trimmed and read as a signed decimal integer;
// NULL, blobs and unreadable texts give none.
std::optional<std::int64_t> sql_value_mark(sqlite3_value* value);

}  // namespace morvane
