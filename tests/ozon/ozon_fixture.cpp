/*
 * Runs the pipe server on a thread of the test's own process and talks to it as a client would.
 * SetUp opens a statistics file under the test's root, builds the core on it and only then starts
 * the server, which works on that core; TearDown stops the server. Each exchange opens a new
 * connection, sends its bytes and reads up to the first line feed.
 */
#include "ozon_fixture.h"

#include <sqlite3.h>

#include <chrono>

#include "ozon/ozon_pipe_server.h"
#include "platform/pipe.h"
#include "stats/stats_store.h"
#include "support/wait_limits.h"

namespace morvane::testing {

namespace {

std::unique_ptr<platform::PipeConnection> connect_waiting(std::string_view name) {
  auto deadline = std::chrono::steady_clock::now() + wait_limit(std::chrono::seconds(10));
  for (;;) {
    auto conn = platform::pipe_connect(name);
    if (conn) return std::move(*conn);
    if (std::chrono::steady_clock::now() > deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

std::string pipe_exchange(std::string_view bytes, std::string_view name) {
  auto conn = connect_waiting(name);
  if (!conn) {
    ADD_FAILURE() << "the pipe server does not answer";
    return "";
  }
  if (!bytes.empty()) {
    EXPECT_TRUE(conn->write_all(bytes).has_value());
  }
  std::string reply;
  for (;;) {
    auto chunk = conn->read_some(8192);
    if (!chunk || chunk->empty()) return reply;
    reply += *chunk;
    if (reply.find('\n') != std::string::npos) return reply;
  }
}

Json pipe_request(const Json& request) {
  // dump() escapes control characters inside strings, so a line feed in a value does not end the
  // line early; the one added here does.
  std::string reply = pipe_exchange(request.dump() + "\n");
  EXPECT_TRUE(reply.ends_with("\n")) << reply;
  // A reply that does not parse becomes a discarded value instead of an exception.
  return Json::parse(reply, nullptr, false);
}

Json event_message(const Json& event) { return {{"type", "event"}, {"event", event}}; }

Json valid_event(std::string_view event_id) {
  return {{"articleId", "123456"},
          {"occurredAt", "2024-05-01T10:00:00Z"},
          {"eventId", std::string(event_id)},
          {"shelfAddress", "A-12"},
          {"address", "Склад 1, стеллаж 4, A-12"}};
}

OzonPipeOptions OzonPipeFixture::test_options() {
  OzonPipeOptions o;
  o.request_deadline = std::chrono::milliseconds(2000);
  o.retry_delay = std::chrono::milliseconds(50);
  return o;
}

void OzonPipeFixture::SetUp() {
  stats_path_ = world_.root() + "/stats.sqlite";
  auto db = open_stats_db_at(stats_path_);
  ASSERT_TRUE(db.has_value()) << db.error().text;
  make_test_core(Settings{}, std::move(*db));
  start_server(server_options());
}

void OzonPipeFixture::TearDown() { stop_server(); }

void OzonPipeFixture::start_server(OzonPipeOptions options) {
  options_ = options;
  // The thread works on its own copies of core_ and options. Emplacing over a running server first
  // stops and joins the old thread.
  server_.emplace([core = core_, options](std::stop_token stop) { serve_ozon_pipe(*core, options, stop); });
}

void OzonPipeFixture::stop_server() {
  if (!server_) return;
  // The loop looks at its stop while it waits for a client and finishes the
  // clients it serves, each by its deadline.
  server_->request_stop();
  // Destroying the jthread joins it, so the server has returned after this line.
  server_.reset();
}

}  // namespace morvane::testing
