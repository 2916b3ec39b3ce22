// The bridge's JSON routes (bridge/bridge_routes.h): commands, subscriptions
// and the trade of a one-time code for the token. Each takes one JSON object
// and answers one: {"ok":…} or {"err":TEXT}. What the gate passed comes here
// with its body read; a body that is no object of the route's shape is
// refused with 400 and the reason.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge_routes.h"
#include "bridge/command_runner.h"
#include "bridge/event_streams.h"
#include "bridge/session_codes.h"

namespace morvane::bridge {

// An answer of the bridge's own: JSON, never kept by a cache.
void answer(httplib::Response& res, int status, const std::string& body);
// {"err":WHY} with that status.
void refuse(httplib::Response& res, int status, std::string_view why);

class JsonRoutes {
 public:
  // `events`: the events a page may listen to. Everything is the bridge's
  // and outlives these routes.
  JsonRoutes(CommandRunner& runner, EventStreams& streams, const std::vector<std::string>& events,
             SessionCodes& codes, const std::string& token)
      : runner_(runner), streams_(streams), events_(events), codes_(codes), token_(token) {}

  // Answers a request of the session, invoke, listen or unlisten route.
  void serve(Endpoint endpoint, const httplib::Request& req, httplib::Response& res);

 private:
  void session(nlohmann::json body, httplib::Response& res);
  void invoke(nlohmann::json body, httplib::Response& res);
  void subscribe(nlohmann::json body, httplib::Response& res);
  void unsubscribe(nlohmann::json body, httplib::Response& res);
  std::optional<std::string> event_of(const nlohmann::json& body, httplib::Response& res);

  CommandRunner& runner_;
  EventStreams& streams_;
  const std::vector<std::string>& events_;
  SessionCodes& codes_;
  const std::string& token_;
};

}  // namespace morvane::bridge
