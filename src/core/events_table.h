// The statistics table `events`, its columns written once: the schema, the
// columns added to files made before them and the insert of one row are all
// made from this list. The statistics store opens and migrates the table;
// record_event (core/stats_event.h) writes its rows.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace morvane {

struct EventsColumn {
  std::string_view name;
  std::string_view type;  // the declaration after the name
  int parameter;          // its place among the insert's "?"; 0 for `id`, which SQLite assigns
  bool added;             // not in the schema statement: added to each file by "alter table"
};

// In table order: the schema's eight, then the two added later, in the order
// they came. The insert binds the columns in StatsEvent's field order.
inline constexpr std::array<EventsColumn, 10> kEventsColumns = {{
    {"id", "integer primary key", 0, false},
    {"at", "text not null", 1, false},
    {"code_hash", "text", 2, false},
    {"cell", "text", 3, false},
    {"result", "text not null", 5, false},
    {"error", "text default ''", 6, false},
    {"repeat", "integer default 0", 7, false},
    {"printer", "text default ''", 8, false},
    {"marketplace", "text not null default 'wb'", 9, true},
    {"full_address", "text not null default ''", 4, true},
}};

// "create table if not exists events(…)" with the columns that are not added.
std::string events_schema_statement();
// "alter table events add column …" for an added column.
std::string events_add_column_statement(const EventsColumn& column);
// "insert into events(…) values(?,…)": every column but `id`, in parameter order.
const std::string& events_insert_statement();

// The insert's parameter of a column; a name that is not a column does not compile.
consteval int events_parameter(std::string_view name) {
  for (const EventsColumn& c : kEventsColumns)
    if (c.name == name && c.parameter > 0) return c.parameter;
  throw "not a column the insert binds";
}

}  // namespace morvane
