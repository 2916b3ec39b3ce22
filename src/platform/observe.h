// The record of outward effects, for tests and a person watching a program
// that runs without a screen: what the window, the tray and the shell did, and
// where the running program's loopback bridge listens. It is not the effect:
// the shell makes the real call (a window shown through desktop_loop.h) and
// records it here besides. The simulation (platform/sim/) keeps the record
// in files of the platform folder; a real backend records nothing unless the
// simulation is built in for its tests.
#pragma once

#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace morvane::platform {

// One named text field of a record, in the order given.
using ObservedField = std::pair<std::string_view, std::string_view>;

// An effect with its fields: observe("bridge", {{"do", "listening"}, {"url", url}}).
void observe(std::string_view effect, std::initializer_list<ObservedField> fields = {});
// The window with this label was shown, hidden or focused.
void observe_window(std::string_view window, std::string_view action);
// A tray event: created, a menu item chosen ("menu:ID").
void observe_tray(std::string_view action);

// Where the running program's loopback bridge listens.
struct BridgeAddress {
  std::string url;    // "http://127.0.0.1:PORT"
  std::string token;  // the per-launch secret
};

// Published when the bridge listens, readable by this user only; withdrawn
// when the program ends.
std::expected<void, std::string> publish_bridge(const BridgeAddress& address);
void withdraw_bridge();

}  // namespace morvane::platform
