/*
 * Answers one line of the pipe with a JSON reply. The line is parsed, the contact and the
 * extension's version are noted in the core, and then the "type" member picks the reply; an
 * "event" is first checked by read_ozon_event and then handed to handle_ozon_event. Contact is
 * noted before the type is looked at, so an unknown type still counts.
 */
#include "ozon/ozon_message.h"

#include "core/json_text.h"
#include "ozon/ozon_event.h"
#include "ozon/ozon_event_handling.h"
#include "ozon/ozon_reply.h"
#include "platform/clock.h"
#include "text/utf8.h"

namespace morvane::ozon {

namespace {

using Json = nlohmann::json;

void note_contact(Core& core) {
  core.ozon_seen.set(platform::filetime_now());
}

// A message without a string version leaves the stored one as it was; a long one is cut, not
// refused.
void note_extension_version(Core& core, const Json& message) {
  auto it = message.find("extensionVersion");
  if (it == message.end() || !it->is_string()) return;
  std::string version = first_chars(it->get_ref<const std::string&>(), kExtensionVersionChars);
  core.ozon_extension_version.set(std::move(version));
}

Json handle_event_message(Core& core, const Json& message) {
  static const Json kAbsent;  // a missing member reads as null
  auto it = message.find("event");
  // With no "event" member, the null fails the object check and the reply names articleId, the
  // first field read.
  const Json& event = it == message.end() ? kAbsent : *it;
  auto parsed = read_ozon_event(event);
  if (!parsed) return reply_bad_request(parsed.error());
  handle_ozon_event(core, *parsed);
  // Sent whether the event was printed, skipped or refused by printing; only a broken field rule
  // gives a bad request.
  return reply_accepted();
}

}  // namespace

Json handle_ozon_line(Core& core, std::string_view line) {
  auto parsed = parse_json_text(line, kPipeJson);
  if (!parsed) return reply_bad_request(parsed.error());
  note_contact(core);
  const Json& message = parsed->value;
  if (!message.is_object()) return reply_unknown_type();
  note_extension_version(core, message);
  auto type = message.find("type");
  if (type == message.end() || !type->is_string()) return reply_unknown_type();
  const std::string& name = type->get_ref<const std::string&>();
  if (name == "hello" || name == "ping") return reply_connected();
  if (name == "event") return handle_event_message(core, message);
  return reply_unknown_type();
}

}  // namespace morvane::ozon
