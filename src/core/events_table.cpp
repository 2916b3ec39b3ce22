#include "core/events_table.h"

#include <algorithm>
#include <vector>

namespace morvane {

namespace {

std::string declaration(const EventsColumn& c) { return std::string(c.name) + " " + std::string(c.type); }

}  // namespace

std::string events_schema_statement() {
  // The line break after `cell` is the statement's as it always read; a file
  // keeps the text of the statement that made its table.
  std::string sql = "create table if not exists events(";
  int written = 0;
  for (const EventsColumn& c : kEventsColumns) {
    if (c.added) continue;
    if (written > 0) sql += written == 4 ? ",\n             " : ",";
    sql += declaration(c);
    ++written;
  }
  return sql + ")";
}

std::string events_add_column_statement(const EventsColumn& column) {
  return "alter table events add column " + declaration(column);
}

const std::string& events_insert_statement() {
  static const std::string sql = [] {
    std::vector<const EventsColumn*> bound;
    for (const EventsColumn& c : kEventsColumns)
      if (c.parameter > 0) bound.push_back(&c);
    std::ranges::sort(bound, {}, &EventsColumn::parameter);
    std::string names, marks;
    for (const EventsColumn* c : bound) {
      names += (names.empty() ? "" : ",") + std::string(c->name);
      marks += marks.empty() ? "?" : ",?";
    }
    return "insert into events(" + names + ") values(" + marks + ")";
  }();
  return sql;
}

}  // namespace morvane
