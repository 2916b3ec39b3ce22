// What each backend gives the single-instance guard (platform/single_instance.cpp):
// the seat whose holder is the primary, and the connection over which a
// later launch hands its line to it. How the seat is held and what carries
// the line are the backend's; the deadlines, the line and the hand-over are
// the guard's, the same everywhere. Private to the guard and its backends.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_stream.h"

namespace morvane::platform::instance_seat {

using SteadyTime = std::chrono::steady_clock::time_point;

// One end of a hand-over connection: a byte stream whose every call ends by
// the deadline it was made with and then fails (on the primary's side also
// once its seat is stopped); the end of its stream is the other end's close,
// and its destructor ends the connection.
using HandOver = ByteStream;

// The primary's hold: while it lives no other process of this user (on
// Windows: of this user's session) becomes the primary, and later launches
// reach it through reach_primary(). The destructor lets the seat go.
class Seat {
 public:
  virtual ~Seat() = default;
  // Waits for the next later launch; the calls of its connection end `serve`
  // after it came. Null once the seat is stopped, or can take no more.
  virtual std::unique_ptr<HandOver> next_launch(std::chrono::milliseconds serve) = 0;
  // From any thread: ends every wait of next_launch() and of the connections
  // it gave at once, and every later one too.
  virtual void stop() = 0;
};

// Takes the seat of `identifier`. Null when another process holds it; the
// system's text when the seat cannot be made.
std::expected<std::unique_ptr<Seat>, std::string> take_seat(std::string_view identifier);

// One attempt to reach the primary of `identifier`; the calls of the
// connection end by `deadline`. Null when no primary serves now (it may still
// be starting), or the one that serves is not of this user.
std::unique_ptr<HandOver> reach_primary(std::string_view identifier, SteadyTime deadline);

}  // namespace morvane::platform::instance_seat
