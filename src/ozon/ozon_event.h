// OzonEvent: the acceptance event inside an "event" message, and the field
// rules it must pass before anything is recorded or printed.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/stats_event.h"

namespace morvane::ozon {

struct OzonEvent {
  std::string article_id;     // ASCII digits only
  std::string event_id;
  std::string shelf_address;  // the shelf cell
  std::string address;        // the full address
  bool already_received = false;
};

// The member `key` of `event` as a string, trimmed of Unicode White_Space,
// 1 to `max` characters, none below U+0020. Else "Некорректное поле " + key.
std::expected<std::string, std::string> ozon_event_text_field(const nlohmann::json& event,
                                                              std::string_view key, std::size_t max);

// The statistics row of an event without its result: the article as code, the
// shelf address as cell, the full address and the marketplace "ozon".
StatsEvent ozon_event_row(const OzonEvent& event);

// All members in their order; the first failing rule's text.
std::expected<OzonEvent, std::string> read_ozon_event(const nlohmann::json& event);

}  // namespace morvane::ozon
