/*
 * Records desktop requests instead of carrying them out: a beep, a window or tray action and an
 * opened folder each become one timestamped JSON line in the world folder's actions.log, and a
 * failed append is ignored.
 */
#include "platform/desktop.h"

#include <mutex>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/posix/world.h"

namespace morvane::platform {

void record_action(std::string_view name, nlohmann::json fields) {
  static std::mutex log_mutex;  // one whole line per action, never interleaved
  // Set after the caller's fields, so these two names override any the caller passed.
  fields["action"] = std::string(name);
  fields["at"] = local_time_text("%Y-%m-%dT%H:%M:%S");
  // Invalid UTF-8 becomes U+FFFD here; the default handler would throw.
  std::string line = fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::lock_guard lock(log_mutex);
  (void)append_file(posix::world_path("actions.log"), line);
}

void warning_beep() { record_action("beep", {{"sound", "warning"}}); }

void window_action(std::string_view window, std::string_view action) {
  record_action("window", {{"window", std::string(window)}, {"do", std::string(action)}});
}

void tray_action(std::string_view action) { record_action("tray", {{"do", std::string(action)}}); }

void open_folder(std::string_view path) { record_action("open_folder", {{"path", std::string(path)}}); }

}  // namespace morvane::platform
