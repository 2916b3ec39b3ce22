/*
 * Runs a real bridge on top of a headless event loop and gives tests the clients that talk to it.
 * The loop thread starts first, and the bridge then hands it tasks through a hook that counts
 * them. An event reader parses the stream on its own thread, sharing its state with waiting tests
 * under one mutex and condition variable. Teardown has a fixed order in both classes, because each
 * has to unblock its thread before joining it.
 */
#include "bridge/bridge_fixture.h"

#include "support/build_tree.h"

namespace morvane::testing {

using namespace std::chrono_literals;

std::string fixture_web_dir() { return source_dir() + "/tests/bridge/fixture_web"; }

std::string with_port(std::string text, int port) {
  if (auto at = text.find("{port}"); at != std::string::npos) text.replace(at, 6, std::to_string(port));
  return text;
}

EventReader::EventReader(int port, const std::string& token, bool stall)
    : stall_(stall), client_("127.0.0.1", port) {
  client_.set_read_timeout(60s);
  // The token is captured by value because the caller's string may be gone before the thread reads
  // it.
  thread_ = std::thread([this, token] {
    httplib::Headers headers{{std::string(bridge::kTokenHeader), token}};
    client_.Get("/events", headers, [this](const char* data, std::size_t size) {
      std::unique_lock lock(mutex_);
      parse(std::string_view(data, size));
      open_ = true;
      changed_.notify_all();
      // Blocking in the callback stops further socket reads, while the wait gives up the mutex so
      // that the wait_* calls still work.
      if (stall_) changed_.wait(lock, [&] { return released_; });
      return true;
    });
    // Reached whenever Get returns, a failed connection included, so ended_ does not imply open_.
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  });
}

EventReader::~EventReader() {
  // Must precede the join: a stalled callback would otherwise sleep forever.
  release();
  client_.stop();
  if (thread_.joinable()) thread_.join();
}

void EventReader::parse(std::string_view chunk) {
  pending_ += chunk;
  // A chunk may end inside a block; the unfinished tail stays in pending_ for the next call.
  for (std::size_t end; (end = pending_.find("\n\n")) != std::string::npos; pending_.erase(0, end + 2)) {
    std::string block = pending_.substr(0, end);
    if (block.starts_with(":")) continue;  // a comment
    StreamEvent e;
    // For "event: queue\ndata: 2", nl is 12, so the name is the 5 characters from 7 and the
    // payload starts at 19.
    std::size_t nl = block.find('\n');
    e.event = block.substr(std::string_view("event: ").size(), nl - std::string_view("event: ").size());
    e.payload = nlohmann::json::parse(block.substr(nl + 1 + std::string_view("data: ").size()));
    events_.push_back(std::move(e));
  }
}

bool EventReader::wait_open(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return open_; });
}

bool EventReader::wait_count(std::size_t n, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return events_.size() >= n; });
}

bool EventReader::wait_ended(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return ended_; });
}

std::vector<StreamEvent> EventReader::events() {
  std::lock_guard lock(mutex_);
  return events_;
}

void EventReader::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

BridgeFixture::BridgeFixture(std::size_t queue_limit) {
  loop_ = std::thread([this] {
    // Set before the loop runs, so tasks on it can already compare against it.
    loop_thread = std::this_thread::get_id();
    app_->run_event_loop();
  });
  bridge::BridgeOptions o;
  o.commands = commands();
  o.assets = std::make_shared<const bridge::AssetProvider>(fixture_web_assets());
  // Counted once the task is in the main loop's queue: a test that waits
  // for the count before its next call knows the calls queued in order.
  o.post_to_main = [this](std::function<void()> task) {
    app_->post(std::move(task));
    ++posted;
  };
  o.stream_queue_limit = queue_limit;
  auto b = bridge::start_bridge(std::move(o));
  if (!b) throw std::runtime_error(b.error());
  bridge_ = std::move(*b);
}

BridgeFixture::~BridgeFixture() {
  // A wait_gate command still spinning would hold the loop thread and block the join below.
  gate_open = true;
  bridge_->stop();
  app_->exit(0);
  loop_.join();
}

std::unique_ptr<httplib::Client> BridgeFixture::client() const {
  auto c = std::make_unique<httplib::Client>("127.0.0.1", port());
  c->set_read_timeout(30s);
  return c;
}

httplib::Result BridgeFixture::post(const std::string& path, const nlohmann::json& body) const {
  return client()->Post(path.c_str(), token_header(), body.dump(), "application/json");
}

bridge::CommandTable BridgeFixture::commands() {
  using bridge::CommandAnswer;
  using bridge::CommandMode;
  auto on_main = [this](std::function<CommandAnswer(const nlohmann::json&)> body) {
    return [this, body](const nlohmann::json& args) {
      // fetch_add returns the earlier count: the first command sees 0, and one entering before it
      // finishes sees 1 and sets overlap, which stays set.
      if (inline_running_.fetch_add(1) != 0) overlap = true;
      auto r = body(args);
      inline_running_.fetch_sub(1);
      return r;
    };
  };
  auto where = [this](const nlohmann::json&) -> CommandAnswer {
    return nlohmann::json{{"main", std::this_thread::get_id() == loop_thread}}.dump();
  };
  // ordered_keys puts b before a because nlohmann::json sorts object keys, so parsing and dumping
  // the answer again would show.
  return {
      {"echo", CommandMode::inline_on_main, on_main([](const nlohmann::json& a) -> CommandAnswer { return a.dump(); })},
      {"fail", CommandMode::inline_on_main,
       on_main([](const nlohmann::json&) -> CommandAnswer { return std::unexpected("Не удалось: тест"); })},
      {"record", CommandMode::inline_on_main, on_main([this](const nlohmann::json& a) -> CommandAnswer {
         ++ran;
         recorded.push_back(a.value("n", -1));
         return "null";
       })},
      {"wait_gate", CommandMode::inline_on_main, on_main([this](const nlohmann::json&) -> CommandAnswer {
         while (!gate_open) std::this_thread::sleep_for(1ms);
         return "null";
       })},
      {"where", CommandMode::inline_on_main, on_main(where)},
      {"task_where", CommandMode::task, where},
      {"ordered_keys", CommandMode::task, [](const nlohmann::json&) -> CommandAnswer { return R"({"b":1,"a":2})"; }},
  };
}

}  // namespace morvane::testing
