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

  // Sends a named event with a JSON payload. False when it could not be
  // delivered; callers drop that.
  virtual bool emit(std::string_view event, const nlohmann::json& payload) = 0;
};

}  // namespace morvane
