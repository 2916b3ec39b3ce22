// The floor of the Ozon pipe server: a bare line echo over a pipe of the same
// kind, under a name of its own so that both serve side by side. One
// instance at a time: its client's line is read, the fixed reply written,
// the client's close awaited, then the next instance; no JSON, no thread per
// client, no deadline.
#pragma once

#include <chrono>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/pipe.h"
#include "platform/pipe_server.h"

namespace morvane::bench {

class BarePipeEcho {
 public:
  BarePipeEcho(std::string name, std::string reply)
      : name_(std::move(name)), reply_(std::move(reply)), thread_([this](std::stop_token stop) { serve(stop); }) {}

  const std::string& name() const { return name_; }

 private:
  void serve(std::stop_token stop) {
    while (!stop.stop_requested()) {
      auto instance = platform::pipe_create_instance(name_, platform::NamedPipeParams{});
      if (!instance) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      auto& pipe = **instance;
      bool connected = false;
      while (!connected && !stop.stop_requested()) {
        auto c = pipe.connect_within(std::chrono::milliseconds(50));
        if (!c) break;
        connected = *c;
      }
      if (!connected) continue;
      std::string line;
      while (line.find('\n') == std::string::npos) {
        auto chunk = pipe.read_some(8192);
        if (!chunk || chunk->empty()) break;
        line += *chunk;
      }
      if (pipe.write_all(reply_)) (void)pipe.wait_for_close();
      (void)pipe.disconnect();
    }
  }

  std::string name_, reply_;
  std::jthread thread_;  // last: it serves with the members above
};

// One exchange with whatever serves `name`: connect (again while no instance
// listens), send `line`, read the reply line; "" when it failed.
inline std::string pipe_exchange(const std::string& name, const std::string& line) {
  for (;;) {
    auto conn = platform::pipe_connect(name);
    if (!conn) {
      std::this_thread::yield();
      continue;
    }
    if (!(*conn)->write_all(line)) return "";
    std::string reply;
    while (reply.find('\n') == std::string::npos) {
      auto chunk = (*conn)->read_some(8192);
      if (!chunk || chunk->empty()) break;
      reply += *chunk;
    }
    return reply;
  }
}

}  // namespace morvane::bench
