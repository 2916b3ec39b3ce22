/*
 * Passes events to the registered listeners and supplies the default tray action, which only
 * records that a tray was created.
 */
#include "shell/app.h"

#include "platform/observe.h"

namespace morvane::shell {

bool App::emit(std::string_view event, const nlohmann::json& payload) {
  std::vector<EventListener> copy;
  {
    std::lock_guard lock(listeners_mutex_);
    // Listeners run on a copy, outside the lock, so one may add another without deadlock; the new
    // one gets the next event.
    copy = listeners_;
  }
  for (auto& l : copy) l(event, payload);
  return true;
}

void App::add_event_listener(EventListener listener) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.push_back(std::move(listener));
}

std::expected<void, std::string> App::create_tray(Tray) {
  platform::observe_tray("created");
  return {};
}

}  // namespace morvane::shell
