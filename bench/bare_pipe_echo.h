// The floor of the Ozon pipe server: a bare line echo over a pipe of the same
// kind, under a name of its own so that both serve side by side. One client
// at a time, the next instance made as soon as one has its client: the
// client's line is read, the fixed reply written, its close awaited; no
// JSON, no thread per client, no deadline.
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
    auto next = make(true);
    while (!stop.stop_requested()) {
      if (!next) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        next = make(true);
        continue;
      }
      const auto pipe = std::move(*next);
      bool connected = false;
      while (!connected && !stop.stop_requested()) {
        auto c = pipe->connect_within(std::chrono::milliseconds(50));
        if (!c) break;
        connected = *c;
      }
      // The next client finds an instance waiting, as with the program's
      // server; made while this one is open, it keeps the name ours.
      next = make(false);
      if (!connected) continue;
      std::string line;
      while (line.find('\n') == std::string::npos) {
        auto chunk = pipe->read_some(8192);
        if (!chunk || chunk->empty()) break;
        line += *chunk;
      }
      if (pipe->write_all(reply_)) (void)pipe->wait_for_close();
      (void)pipe->disconnect();
    }
  }

  platform::OsResult<std::unique_ptr<platform::NamedPipeInstance>> make(bool first) {
    platform::NamedPipeParams params;
    params.first_instance = first;
    return platform::pipe_create_instance(name_, params);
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
