// keyboard.sock: the system keyboard's outside door.
//
// A client connects to the local socket keyboard.sock under the platform folder
// (owner-only), writes key events one per line, then closes its writing side;
// the process that listens injects each event in order and answers one line
// "done N GAP" with the number of events it took and the longest time, in
// milliseconds, between two key-downs as the hooks were called with them
// (0 with fewer than two), then closes. Each key waits for the hooks to
// answer the one before, so a busy machine can spread keys that were sent
// back to back further apart than a scanner's: GAP tells a client so.
//
// Line form:  down VK [DELAY_MS]   or   up VK [DELAY_MS]
//   VK is the virtual-key code in decimal (or 0x hexadecimal); DELAY_MS, a
//   whole or fractional number of milliseconds, is waited before the event.
//   Empty lines and lines starting with "#" are skipped; an unreadable line
//   ends the session with the answer "error LINE_NUMBER".
//
// The first hook installed in a process starts listening (again whenever the
// platform folder has changed since). A socket file that a live process
// answers on, or a path that is not a socket, is left alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fs.h"

namespace morvane::platform::sim {

// Starts listening on keyboard.sock of the current platform folder unless
// this process already does. Errors are the system's.
OsResult<void> ensure_keyboard_feed();

// The one writer of a feed line: "down VK DELAY_MS\n", or without the delay
// when it is zero.
std::string keyboard_feed_line(bool down, std::uint32_t vk, double delay_ms = 0);

// Client side: sends the lines and returns the listener's answer.
OsResult<std::string> send_keyboard_feed(std::string_view lines);

}  // namespace morvane::platform::sim
