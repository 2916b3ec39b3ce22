// The loopback bridge: the round trip of a trivial inline command (2,000
// calls; median and 99th percentile) over a new connection per call and over
// one kept-alive connection as the page's, the latency from emit() to a client of
// the event stream (2,000 events), and the built program's start-up until its
// bridge answers, with its resident memory headless and, when Xvfb is there,
// with the WebKitGTK window open. Each part runs in a test world of its own.
// Beside every call, event and start, in turn before and after it, its floor:
// a bare cpp-httplib server with the same bytes (bare_http.h), and for the
// start a program of the same libraries that publishes one.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bare_http.h"
#include "interleaved.h"

#include "bridge/bridge.h"
#include "platform/env.h"
#include "platform/harness.h"
#include "shell/headless_shell.h"
#include "support/build_tree.h"
#include "support/test_world.h"

namespace {

using namespace morvane;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kCalls = 2000, kPerRound = 10;

// Each call's spread, then the rounds' means beside their floors.
void report(const char* what, const std::vector<double>& each, const bench::Interleaved& rounds) {
  std::printf("%-34s median %8.1f us   p99 %8.1f us   (%zu samples)\n", what, bench::quantile(each, 0.5),
              bench::quantile(each, 0.99), each.size());
  std::printf("  rounds of %d, mean: %s\n", kPerRound, rounds.summary("us").c_str());
}

double since_us(Clock::time_point t) { return std::chrono::duration<double, std::micro>(Clock::now() - t).count(); }

// One call of the inline command; -1 when the answer was not the expected one.
double invoke_us(httplib::Client& c) {
  auto t = Clock::now();
  auto r = c.Post("/invoke", R"({"cmd":"ping"})", "application/json");
  const double us = since_us(t);
  return r && r->body == R"({"ok":true})" ? us : -1;
}

// 2,000 calls of the inline command on the bridge's client beside as many
// on the bare server's.
void time_invoke(const char* what, httplib::Client& c, httplib::Client& bare) {
  bench::Interleaved rounds;
  std::vector<double> each;
  for (int i = 0; i < kCalls / kPerRound; ++i)
    if (!rounds.round([&] { return bench::mean_of(kPerRound, [&] { return invoke_us(c); }, &each); },
                      [&] { return bench::mean_of(kPerRound, [&] { return invoke_us(bare); }); }))
      std::printf("unexpected answer\n");
  report(what, each, rounds);
}

// A client of an event stream that takes the send time out of each
// "queue" event's data and keeps how long the event took to arrive; it
// leaves after `count` events.
class StreamReader {
 public:
  StreamReader(int port, httplib::Headers headers, std::size_t count)
      : count_(count), thread_([this, port, headers = std::move(headers)] {
          httplib::Client s("127.0.0.1", port);
          s.set_read_timeout(60s);
          s.Get("/events", headers, [&](const char* d, std::size_t n) { return take(d, n); });
        }) {}
  ~StreamReader() { thread_.join(); }
  // The latency of the `n`th event (from 1), once it has come.
  double wait_for(std::size_t n) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return latency_.size() >= n; });
    return latency_[n - 1];
  }

 private:
  bool take(const char* d, std::size_t n) {
    std::lock_guard lock(m_);
    pending_.append(d, n);
    for (std::size_t end; (end = pending_.find("\n\n")) != std::string::npos; pending_.erase(0, end + 2)) {
      auto block = pending_.substr(0, end);
      if (!block.starts_with("event:")) continue;
      auto sent = nlohmann::json::parse(block.substr(block.find("data: ") + 6)).get<std::int64_t>();
      latency_.push_back(static_cast<double>(Clock::now().time_since_epoch().count() - sent) / 1000.0);
    }
    cv_.notify_all();
    return latency_.size() < count_;
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::string pending_;
  std::vector<double> latency_;
  std::size_t count_;
  std::thread thread_;
};

void bench_bridge() {
  testing::TestWorld world;  // what the bridge records goes there
  auto app = std::make_shared<shell::HeadlessShell>();
  std::thread loop([app] { app->run_event_loop(); });
  bridge::BridgeOptions o;
  o.commands = {{"ping", bridge::CommandMode::inline_on_main, [](const nlohmann::json&) -> bridge::CommandAnswer {
                   return "true";
                 }}};
  o.post_to_main = [app](std::function<void()> t) { app->post(std::move(t)); };
  auto bridge = std::move(*bridge::start_bridge(std::move(o)));
  {
    bench::BareHttp bare(R"({"ok":true})");
    httplib::Client c("127.0.0.1", bridge->port()), bare_c("127.0.0.1", bare.port());
    c.set_default_headers({{std::string(bridge::kTokenHeader), bridge->token()}});
    time_invoke("invoke, new connection per call", c, bare_c);
    // The page's fetch keeps its connection and, like every browser, sends
    // without Nagle's delay (else each call would wait out the server's
    // delayed ACK); so does this client.
    httplib::Client kept("127.0.0.1", bridge->port()), bare_kept("127.0.0.1", bare.port());
    kept.set_default_headers({{std::string(bridge::kTokenHeader), bridge->token()}});
    for (auto* k : {&kept, &bare_kept}) {
      k->set_keep_alive(true);
      k->set_tcp_nodelay(true);
    }
    time_invoke("invoke, kept-alive connection", kept, bare_kept);

    c.Post("/listen", R"({"event":"queue"})", "application/json");
    bench::Interleaved latency;
    std::vector<double> each;
    {
      StreamReader bridge_stream(bridge->port(), {{std::string(bridge::kTokenHeader), bridge->token()}}, kCalls);
      StreamReader bare_stream(bare.port(), {}, kCalls);
      while (bridge->open_streams() == 0 || bare.open_streams() == 0) std::this_thread::sleep_for(1ms);
      std::size_t sent = 0, bare_sent = 0;
      for (int i = 0; i < kCalls / kPerRound; ++i)
        latency.round(
            [&] {
              return bench::mean_of(kPerRound, [&] {
                bridge->emit("queue", Clock::now().time_since_epoch().count());
                return bridge_stream.wait_for(++sent);
              }, &each);
            },
            [&] {
              return bench::mean_of(kPerRound, [&] {
                bare.emit("event: queue\ndata: " + std::to_string(Clock::now().time_since_epoch().count()) + "\n\n");
                return bare_stream.wait_for(++bare_sent);
              });
            });
    }
    report("emit to event stream client", each, latency);
  }
  bridge->stop();
  app->exit(0);
  loop.join();
}

long resident_kib(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return -1;
}

// One start of `program` until the bridge it publishes answers "/", in ms
// (-1 when it did not); with `rss`, its resident memory once the page has
// loaded. The program is interrupted then.
double start_to_bridge_ms(testing::TestWorld& world, const std::string& program, long* rss) {
  const std::string published = world.platform_dir() + "/bridge.json";
  std::filesystem::remove(published);
  auto t = Clock::now();
  auto p = platform::start_process(program, {});
  if (!p) return -1;
  double ready_ms = -1;
  while (since_us(t) < 20e6) {
    if (std::filesystem::exists(published)) {
      auto a = nlohmann::json::parse(testing::slurp(published), nullptr, false);
      if (a.is_object()) {
        httplib::Client c(a["url"].get<std::string>());
        if (auto r = c.Get("/")) {
          ready_ms = since_us(t) / 1000;
          break;
        }
      }
    }
    std::this_thread::sleep_for(1ms);
  }
  if (rss) {
    std::this_thread::sleep_for(3s);  // the page has loaded by now
    *rss = resident_kib((*p)->id());
  }
  (*p)->interrupt();
  (*p)->wait_for(10s);
  return ready_ms;
}

void bench_program(const char* what, bool window, int rounds) {
  testing::TestWorld world;
  std::unique_ptr<platform::Process> xvfb;
  if (window) {
    std::string display = ":" + std::to_string(300 + std::random_device{}() % 600);
    auto x = platform::start_process("/usr/bin/Xvfb", {display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!x) return;
    xvfb = std::move(*x);
    std::this_thread::sleep_for(1s);
    platform::env_set("DISPLAY", display);
  }
  const std::string dir = morvane::testing::binary_dir();
  long rss = -1, floor_rss = -1;
  bench::Interleaved starts;
  for (int i = 0; i < rounds; ++i)
    if (!starts.round([&] { return start_to_bridge_ms(world, dir + "/morvane", i == 0 ? &rss : nullptr); },
                      [&] { return start_to_bridge_ms(world, dir + "/bench_floor_bare_bridge", i == 0 ? &floor_rss : nullptr); })) {
      std::printf("%-34s did not come up\n", what);
      break;
    }
  if (starts.rounds() > 0)
    std::printf("%-34s start-up to answering bridge %s   resident %6ld KiB (floor %ld KiB)\n", what,
                starts.summary("ms").c_str(), rss, floor_rss);
  platform::env_unset("DISPLAY");
}

}  // namespace

int main() {
  bench_bridge();
  bench_program("program, headless", false, 6);
  if (std::filesystem::exists("/usr/bin/Xvfb")) bench_program("program, WebKitGTK window shown", true, 4);
  return 0;
}
