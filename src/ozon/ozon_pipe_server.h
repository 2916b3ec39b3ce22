// The Ozon pipe server: the running program's end of \\.\pipe\NAME, to which
// the native-messaging host relays each message of the Ozon extension as one
// JSON line and from which it takes the one-line reply. Clients are served
// side by side, their requests handled one at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "core/core.h"
#include "ozon/extension_id.h"
#include "platform/fs.h"

namespace morvane {

// The pipe's NAME in \\.\pipe\NAME; the host relay opens the same one.
inline constexpr const char* kOzonPipeName = ozon::kPipeName;

struct OzonPipeOptions {
  std::string name = kOzonPipeName;
  // A request line longer than this (line feed included) is dropped like a
  // failed read: no reply, the next client is served.
  std::size_t max_line_bytes = 8u << 20;
  // The whole exchange with one client, from its connect to its close after
  // the reply, ends within this; a client that is slower (silent, trickling,
  // never reading its reply) is dropped the same way, so no client holds its
  // instance, or the loop's stop, for longer.
  std::chrono::milliseconds request_deadline{10'000};
  // How many clients are served at once (each on a thread of its own, with
  // an instance of the pipe), so that clients that hold their instance until
  // their deadline leave room for the next; the pipe takes 255 instances.
  std::size_t max_clients = 128;
  // Pause before the next try when the pipe cannot be created.
  std::chrono::milliseconds retry_delay{2'000};
};

// The thread body that setup_app starts: serves the pipe until the process ends.
[[noreturn]] void ozon_pipe_thread_start(std::shared_ptr<Core> core);

// The serving loop: create an instance, wait for a client, create the next
// instance (so the name never lacks one waiting while there is room), hand
// the client to a thread that reads its line, answers, waits for its close
// and disconnects; again until `stop` is requested. While the pipe cannot be
// made (another program took its name) the Ozon page's status says so, until
// it is made.
// The stop ends the loop whenever it lands: a wait for a client or a creation
// retry looks at it every 50 ms, and the clients being served are finished
// first, each by its deadline.
void serve_ozon_pipe(Core& core, const OzonPipeOptions& options, std::stop_token stop);

// The reply line to one request line.
using PipeLineAnswer = std::function<std::string(const std::string& line)>;

// Told when the pipe cannot be made (the first failure of a run of them,
// with its error) and when it is made again after that (nullptr).
using PipeAvailability = std::function<void(const platform::OsError* failure)>;

// The loop of serve_ozon_pipe with the reply made by `answer`; the creation
// retries go on for ever, each change told to `availability`.
void serve_pipe_lines(const OzonPipeOptions& options, std::stop_token stop, const PipeLineAnswer& answer,
                      const PipeAvailability& availability = {});

}  // namespace morvane
