/*
 * Turns a request body into one JSON object, hands it to the handler of its endpoint and writes a
 * JSON answer. checked_json() runs before the handlers, so they look up keys without asking
 * whether the body is an object; each checks its own fields and stops once a refusal is written. A
 * malformed request gets 400 and an unknown command 404, while a command that ran and failed, or a
 * code that was not accepted, gets 200 with "err".
 */
#include "bridge/json_routes.h"

#include <algorithm>

#include "core/json_text.h"

namespace morvane::bridge {

namespace {

std::optional<nlohmann::json> checked_json(const httplib::Request& req, httplib::Response& res) {
  // The one reader: its depth limit keeps deep nesting from exhausting the
  // stack here or in a handler, and a repeated key ("cmd" twice) is refused
  // rather than silently taking the last one.
  auto parsed = parse_json_text(req.body, {.repeated_keys = true});
  if (!parsed) {
    refuse(res, 400, parsed.error());
    return std::nullopt;
  }
  // Only the first repeated key is named in the refusal.
  if (!parsed->repeated_keys.empty()) {
    refuse(res, 400, "the request repeats the key " + parsed->repeated_keys.front());
    return std::nullopt;
  }
  if (!parsed->value.is_object()) {
    refuse(res, 400, "the request must be one JSON object");
    return std::nullopt;
  }
  return std::move(parsed->value);
}

}  // namespace

void answer(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body, "application/json");
}

void refuse(httplib::Response& res, int status, std::string_view why) {
  answer(res, status, nlohmann::json{{"err", std::string(why)}}.dump());
}

void JsonRoutes::serve(Endpoint endpoint, const httplib::Request& req, httplib::Response& res) {
  auto body = checked_json(req, res);
  // The refusal is already in `res` here.
  if (!body) return;
  switch (endpoint) {
    case Endpoint::session: return session(std::move(*body), res);
    case Endpoint::invoke: return invoke(std::move(*body), res);
    case Endpoint::listen: return subscribe(std::move(*body), res);
    case Endpoint::unlisten: return unsubscribe(std::move(*body), res);
    case Endpoint::events:
    case Endpoint::page: break;  // not JSON routes: the bridge serves them itself
  }
}

// The program's event a subscription names, or the refusal answered.
std::optional<std::string> JsonRoutes::event_of(const nlohmann::json& body, httplib::Response& res) {
  auto event = body.find("event");
  if (event == body.end() || !event->is_string()) {
    refuse(res, 400, "\"event\" must be a text");
    return std::nullopt;
  }
  std::string name = event->get<std::string>();
  // Only names in the program's list, matched exactly, reach the subscriptions.
  if (std::ranges::find(events_, name) == events_.end()) {
    refuse(res, 400, "unknown event: " + name);
    return std::nullopt;
  }
  return name;
}

void JsonRoutes::subscribe(nlohmann::json body, httplib::Response& res) {
  auto name = event_of(body, res);
  // The first subscription is answered {"ok":1}; the page must send that id back to unsubscribe.
  if (name) answer(res, 200, nlohmann::json{{"ok", streams_.listen(std::move(*name))}}.dump());
}

void JsonRoutes::unsubscribe(nlohmann::json body, httplib::Response& res) {
  auto name = event_of(body, res);
  if (!name) return;
  auto id = body.find("id");
  // A negative number, a fraction or a text is refused before get() could convert it to some other
  // id.
  if (id == body.end() || !id->is_number_unsigned()) return refuse(res, 400, "\"id\" must be a subscription id");
  streams_.unlisten(*name, id->get<std::uint64_t>());
  // unlisten() reports nothing, so an id that is no longer live, or belongs to another event, gets
  // this same answer.
  answer(res, 200, R"({"ok":null})");
}

void JsonRoutes::invoke(nlohmann::json body, httplib::Response& res) {
  auto cmd = body.find("cmd");
  if (cmd == body.end() || !cmd->is_string()) return refuse(res, 400, "\"cmd\" must be a text");
  auto args = nlohmann::json::object();
  // Missing "args" count as {}, but an explicit null replaces the default and is refused below.
  // The move empties the value and leaves its key in place, so `cmd` stays valid.
  if (auto given = body.find("args"); given != body.end()) args = std::move(*given);
  if (!args.is_object()) return refuse(res, 400, "\"args\" must be an object");
  std::string name = cmd->get<std::string>();
  if (!runner_.has(name)) return refuse(res, 404, "command not found: " + name);
  auto result = runner_.run(name, std::move(args));
  // The result is spliced in unparsed, so a runner must return JSON text: [1,2] becomes
  // {"ok":[1,2]}.
  if (result) return answer(res, 200, "{\"ok\":" + *result + "}");
  // An error text may hold bytes that are not UTF-8; they are replaced, since a strict dump would
  // throw instead of answering.
  answer(res, 200, nlohmann::json{{"err", result.error()}}.dump(-1, ' ', false,
                                                                 nlohmann::json::error_handler_t::replace));
}

// The code is spent here, by its first trade, whether or not this client
// then reads the answer.
void JsonRoutes::session(nlohmann::json body, httplib::Response& res) {
  auto code = body.find("code");
  if (code == body.end() || !code->is_string()) return refuse(res, 400, "\"code\" must be a text");
  // The token is written only after redeem() has succeeded.
  if (auto r = codes_.redeem(code->get_ref<const std::string&>()); !r)
    return answer(res, 200, nlohmann::json{{"err", r.error()}}.dump());
  answer(res, 200, nlohmann::json{{"ok", token_}}.dump());
}

}  // namespace morvane::bridge
