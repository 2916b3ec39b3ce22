// A running bridge for tests: the headless shell's event loop on a thread of
// its own (the "main" thread of inline commands), the real bridge over the
// fixture front end, a table of test commands, and clients that speak to it
// over loopback.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "bridge/embedded_asset.h"
#include "shell/headless_shell.h"
#include "support/test_world.h"

namespace morvane::testing {

const bridge::AssetTable& fixture_web_assets();
// The fixture front end's folder in the source tree.
std::string fixture_web_dir();

// `text` with its "{port}" replaced by the port (a Host or Origin header).
std::string with_port(std::string text, int port);

// One event as a stream delivered it.
struct StreamEvent {
  std::string event;
  nlohmann::json payload;
};

// Reads GET /events on a thread of its own and parses what arrives.
class EventReader {
 public:
  // `stall`: after the first chunk, stop reading until release().
  EventReader(int port, const std::string& token, bool stall = false);
  ~EventReader();
  // True once the stream answered (its first comment arrived).
  bool wait_open(std::chrono::milliseconds limit = std::chrono::seconds(10));
  bool wait_count(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10));
  bool wait_ended(std::chrono::milliseconds limit = std::chrono::seconds(30));
  std::vector<StreamEvent> events();
  void release();

 private:
  void parse(std::string_view chunk);
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string pending_;
  std::vector<StreamEvent> events_;
  bool open_ = false, ended_ = false, stall_, released_ = false;
  httplib::Client client_;
  std::thread thread_;
};

class BridgeFixture {
 public:
  explicit BridgeFixture(std::size_t queue_limit = std::size_t{1} << 20);
  ~BridgeFixture();

  bridge::Bridge& bridge() { return *bridge_; }
  int port() const { return bridge_->port(); }
  std::string host() const { return "127.0.0.1:" + std::to_string(bridge_->port()); }
  // A client of the bridge (no token header; see token_header()).
  std::unique_ptr<httplib::Client> client() const;
  httplib::Headers token_header() const { return {{std::string(bridge::kTokenHeader), bridge_->token()}}; }
  // POST of JSON with the token; the answer.
  httplib::Result post(const std::string& path, const nlohmann::json& body) const;

  // What the test commands saw.
  std::atomic<int> ran{0};           // calls of "record"
  std::atomic<int> posted{0};        // tasks the bridge posted to the main loop
  std::atomic<bool> overlap{false};  // two inline commands ran at once
  std::vector<int> recorded;         // "record" arguments in the order run (main thread only)
  std::thread::id loop_thread;
  std::atomic<bool> gate_open{true};

 private:
  bridge::CommandTable commands();
  TestWorld world_;
  std::shared_ptr<shell::HeadlessShell> app_ = std::make_shared<shell::HeadlessShell>();
  std::thread loop_;
  std::unique_ptr<bridge::Bridge> bridge_;
  std::atomic<int> inline_running_{0};
};

}  // namespace morvane::testing
