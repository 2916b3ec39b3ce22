// Simulation (platform/sim) of platform/observe.h and platform/desktop.h: each
// effect is one JSON line of actions.log under the platform folder, on the
// file contract; the beep, the opened folder, the address opened in the
// browser and the error box have no other form here.
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "platform/desktop.h"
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

void warning_beep() { observe("beep", {{"sound", "warning"}}); }

void open_folder(std::string_view path) { observe("open_folder", {{"path", path}}); }

std::expected<void, std::string> open_in_browser(std::string_view url) {
  observe("open_in_browser", {{"url", url}});
  return {};
}

void show_error_box(std::string_view caption, std::string_view text) {
  observe("error_box", {{"caption", caption}, {"text", text}});
}

}  // namespace morvane::platform
