// Where Core sends the named events of the front end. The desktop shell's
// application handle is one; Core holds it once the shell has started and
// drops events until then.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace morvane {

class EventSink {
 public:
  virtual ~EventSink() = default;

  // Sends a named event with a JSON payload. The payload is ordered: its
  // members reach the front end in the order they stand in it, as the text
  // its dump() writes (a payload whose member order is part of its contract,
  // like "update", is built as an ordered_json; a plain nlohmann::json
  // converts to one with its keys in byte order). False when it could not be
  // delivered; callers drop that.
  virtual bool emit(std::string_view event, const nlohmann::ordered_json& payload) = 0;
};

}  // namespace morvane
