// Simulation (platform/sim) of platform/desktop.h: the beep, the opened
// folder, the address opened in the browser and the error box have no other
// form here than their line in the record (platform/observe.h).
#include "platform/desktop.h"

#include "platform/observe.h"

namespace morvane::platform {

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
