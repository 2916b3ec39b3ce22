/*
 * Turns the JSON of one acceptance into a checked OzonEvent, and such an event into a statistics
 * row. The text members pass through ozon_event_text_field, and read_ozon_event returns at the
 * first refusal, so a caller gets either a complete event or one error text. No state is kept
 * between calls.
 */
#include "ozon/ozon_event.h"

#include <algorithm>

#include "text/utf8.h"
#include "text/white_space.h"

namespace morvane::ozon {

namespace {

bool has_control_character(std::string_view text) {
  // Only bytes below 0x20 matter; UTF-8 never uses them inside a sequence.
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// An empty text passes too; articleId is safe from that because ozon_event_text_field has refused
// an empty one before.
bool all_ascii_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::expected<std::string, std::string> ozon_event_text_field(const nlohmann::json& event,
                                                              std::string_view key, std::size_t max) {
  auto fail = [&] { return std::unexpected("Некорректное поле " + std::string(key)); };
  if (!event.is_object()) return fail();
  auto it = event.find(key);
  if (it == event.end() || !it->is_string()) return fail();
  // Trimming comes before the checks, so a member of spaces alone counts as empty and outer white
  // space does not use up `max`. "A1\n" is accepted as "A1", while "A\n1" is refused for its
  // control character.
  std::string_view text = trim_white_space(it->get_ref<const std::string&>());
  if (text.empty() || utf8_length(text) > max || has_control_character(text)) return fail();
  return std::string(text);
}

std::expected<OzonEvent, std::string> read_ozon_event(const nlohmann::json& event) {
  OzonEvent out;
  auto article = ozon_event_text_field(event, "articleId", 30);
  if (!article) return std::unexpected(article.error());
  if (!all_ascii_digits(*article)) return std::unexpected(std::string("Некорректный articleId"));
  out.article_id = std::move(*article);
  // Required and checked, but nothing uses the time itself.
  if (auto occurred = ozon_event_text_field(event, "occurredAt", 40); !occurred)
    return std::unexpected(occurred.error());
  auto event_id = ozon_event_text_field(event, "eventId", 100);
  if (!event_id) return std::unexpected(event_id.error());
  out.event_id = std::move(*event_id);
  auto shelf = ozon_event_text_field(event, "shelfAddress", 64);
  if (!shelf) return std::unexpected(shelf.error());
  out.shelf_address = std::move(*shelf);
  auto address = ozon_event_text_field(event, "address", 64);
  if (!address) return std::unexpected(address.error());
  out.address = std::move(*address);
  // Optional, unlike the members above: a missing or non-boolean value, such as the string "true",
  // reads as false and does not fail the event.
  auto received = event.find("alreadyReceived");
  out.already_received = received != event.end() && received->is_boolean() && received->get<bool>();
  return out;
}

StatsEvent ozon_event_row(const OzonEvent& event) {
  return {.code = event.article_id,
          .cell = event.shelf_address,
          .full_address = event.address,
          .marketplace = "ozon"};
}

}  // namespace morvane::ozon
