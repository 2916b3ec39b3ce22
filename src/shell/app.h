// The application handle of the desktop shell: what the rest of the program
// may do with the running shell (send events to the front end, act on the
// main window, end the event loop). WindowShell implements it where a screen
// exists, HeadlessShell where none does.
#pragma once

#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_sink.h"

namespace morvane::shell {

class App : public EventSink {
 public:
  // Hands a named event with a JSON payload to every listener, on the
  // calling thread, its members in the payload's order. Always true: what a
  // listener cannot deliver (a closed stream) it drops itself.
  bool emit(std::string_view event, const nlohmann::ordered_json& payload) override;

  // Called for every emitted event, on the emitting thread (the bridge's event
  // stream subscribes here).
  using EventListener = std::function<void(std::string_view event, const nlohmann::ordered_json& payload)>;
  void add_event_listener(EventListener listener);

  // The main window ("main").
  virtual void show_main_window() = 0;
  virtual void hide_main_window() = 0;

  // The tray icon (id "main") with its menu; `on_menu` gets the chosen
  // item's id on the main thread. Without a screen it is a recorded action.
  struct TrayItem {
    std::string id, text;
  };
  struct Tray {
    std::string tooltip;
    std::vector<TrayItem> items;
    std::function<void(const std::string& item)> on_menu;
  };
  virtual std::expected<void, std::string> create_tray(Tray tray);

  // Runs `task` on the main thread inside the event loop.
  virtual void post(std::function<void()> task) = 0;
  // Ends the event loop with this exit code.
  virtual void exit(int code) = 0;

 private:
  std::mutex listeners_mutex_;
  std::vector<EventListener> listeners_;
};

}  // namespace morvane::shell
