// A running Ozon pipe server on the core fixture: a real statistics file, and
// a client that talks to the server over its socket.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "ozon/ozon_pipe_server.h"
#include "support/core_fixture.h"

namespace morvane::testing {

// The pipe's answer to a ping while the program runs.
inline const std::string kConnected = "{\"ok\":true,\"status\":\"connected\",\"version\":1}\n";

using Json = nlohmann::json;

// A client of the pipe: connects (waiting while the server is between two
// instances), writes the bytes, and reads one reply line. Empty when the
// server closed the connection without replying.
std::string pipe_exchange(std::string_view bytes, std::string_view name = kOzonPipeName);

// The compact reply object of a request.
Json pipe_request(const Json& request);

// An "event" message around the event value.
Json event_message(const Json& event);
// A valid event with the given id (article 123456, shelf A-12).
Json valid_event(std::string_view event_id);

class OzonPipeFixture : public CoreFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the server; called by SetUp with server_options().
  void start_server(OzonPipeOptions options);
  void stop_server();
  static OzonPipeOptions test_options();
  // The options SetUp starts the server with: test_options().
  virtual OzonPipeOptions server_options() const { return test_options(); }

  std::optional<MarketplaceStatus> ozon_status() const { return status_of("ozon"); }
  bool contact_seen() const {
    std::lock_guard lock(core_->ozon_seen.mutex);
    return core_->ozon_seen.value.has_value();
  }

  std::string stats_path_;
  std::optional<std::jthread> server_;
  OzonPipeOptions options_;
};

}  // namespace morvane::testing
