// Simulation (platform/sim) of platform/observe.h: each effect is one JSON
// line of actions.log under the platform folder, on the file contract.
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/observe.h"
#include "platform/world.h"

namespace morvane::platform {

void observe(std::string_view effect, std::initializer_list<ObservedField> fields) {
  static std::mutex log_mutex;  // one whole line per action, never interleaved
  nlohmann::json line = nlohmann::json::object();
  for (const auto& [name, value] : fields) line[std::string(name)] = std::string(value);
  line["action"] = std::string(effect);
  line["at"] = local_time_text("%Y-%m-%dT%H:%M:%S");
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::lock_guard lock(log_mutex);
  (void)append_file(world_path("actions.log"), text);
}

void observe_window(std::string_view window, std::string_view action) {
  observe("window", {{"window", window}, {"do", action}});
}

void observe_tray(std::string_view action) { observe("tray", {{"do", action}}); }

}  // namespace morvane::platform
