// The Ozon pipe server: the running program's end of \\.\pipe\NAME, to which
// the native-messaging host relays each message of the Ozon extension as one
// JSON line and from which it takes the one-line reply. One client at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "core/core.h"
#include "ozon/extension_id.h"

namespace morvane {

// The pipe's NAME in \\.\pipe\NAME; the host relay opens the same one.
inline constexpr const char* kOzonPipeName = ozon::kPipeName;

struct OzonPipeOptions {
  std::string name = kOzonPipeName;
  // A request line longer than this (line feed included) is dropped like a
  // failed read: no reply, the next client is served.
  std::size_t max_line_bytes = 8u << 20;
  // The whole exchange with one client, from its connect to the last byte of
  // the reply, ends within this; a client that is slower (silent, trickling,
  // not taking its reply) is dropped the same way, so no client holds the
  // pipe for longer.
  std::chrono::milliseconds request_deadline{10'000};
  // Pause before the next try when the pipe cannot be created.
  std::chrono::milliseconds retry_delay{2'000};
};

// The thread body that setup_app starts: serves the pipe until the process ends.
[[noreturn]] void ozon_pipe_thread_start(std::shared_ptr<Core> core);

// The serving loop: create an instance, wait for a client, read its line,
// answer, disconnect; again until `stop` is requested. The stop ends the
// loop whenever it lands: an instance that waits for a client is woken, a
// client being served is finished first, a creation retry stops waiting.
void serve_ozon_pipe(Core& core, const OzonPipeOptions& options, std::stop_token stop);

// The reply line to one request line.
using PipeLineAnswer = std::function<std::string(const std::string& line)>;

// The loop of serve_ozon_pipe with the reply made by `answer`.
void serve_pipe_lines(const OzonPipeOptions& options, std::stop_token stop, const PipeLineAnswer& answer);

}  // namespace morvane
