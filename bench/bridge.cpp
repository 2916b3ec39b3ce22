// The loopback bridge: the round trip of a trivial inline command (2,000
// calls; median and 99th percentile) over a new connection per call and over
// one kept-alive connection as the page's, the latency from emit() to a client of
// the event stream (2,000 events), and the built program's start-up until its
// bridge answers, with its resident memory headless and, when Xvfb is there,
// with the WebKitGTK window open. Each part runs in a test world of its own.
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

#include "platform/env.h"
#include "platform/harness.h"
#include "shell/bridge.h"
#include "shell/headless_shell.h"
#include "support/build_tree.h"
#include "support/test_world.h"

namespace {

using namespace morvane;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void report(const char* what, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  std::printf("%-34s median %8.1f us   p99 %8.1f us   (%zu samples)\n", what, us[us.size() / 2],
              us[us.size() * 99 / 100], us.size());
}

double since_us(Clock::time_point t) { return std::chrono::duration<double, std::micro>(Clock::now() - t).count(); }

// 2,000 calls of the inline command on one client.
void time_invoke(const char* what, httplib::Client& c) {
  std::vector<double> us;
  for (int i = 0; i < 2000; ++i) {
    auto t = Clock::now();
    auto r = c.Post("/invoke", R"({"cmd":"ping"})", "application/json");
    us.push_back(since_us(t));
    if (!r || r->body != R"({"ok":true})") std::printf("unexpected answer\n");
  }
  report(what, us);
}

void bench_bridge() {
  testing::TestWorld world;  // what the bridge records goes there
  auto app = std::make_shared<shell::HeadlessShell>();
  std::thread loop([app] { app->run_event_loop(); });
  shell::BridgeOptions o;
  o.commands = {{"ping", shell::CommandMode::inline_on_main, [](const nlohmann::json&) -> shell::CommandAnswer {
                   return "true";
                 }}};
  o.post_to_main = [app](std::function<void()> t) { app->post(std::move(t)); };
  auto bridge = std::move(*shell::start_bridge(std::move(o)));
  httplib::Client c("127.0.0.1", bridge->port());
  c.set_default_headers({{std::string(shell::kTokenHeader), bridge->token()}});
  time_invoke("invoke, new connection per call", c);
  // The page's fetch keeps its connection and, like every browser, sends
  // without Nagle's delay (else each call would wait out the server's
  // delayed ACK); so does this client.
  httplib::Client kept("127.0.0.1", bridge->port());
  kept.set_default_headers({{std::string(shell::kTokenHeader), bridge->token()}});
  kept.set_keep_alive(true);
  kept.set_tcp_nodelay(true);
  time_invoke("invoke, kept-alive connection", kept);

  c.Post("/listen", R"({"event":"queue"})", "application/json");
  std::vector<double> latency;
  std::mutex m;
  std::condition_variable cv;
  std::string pending;
  std::thread reader([&] {
    httplib::Client s("127.0.0.1", bridge->port());
    s.set_read_timeout(60s);
    s.Get("/events", {{std::string(shell::kTokenHeader), bridge->token()}}, [&](const char* d, std::size_t n) {
      std::lock_guard lock(m);
      pending.append(d, n);
      for (std::size_t end; (end = pending.find("\n\n")) != std::string::npos; pending.erase(0, end + 2)) {
        auto block = pending.substr(0, end);
        if (!block.starts_with("event:")) continue;
        auto sent = nlohmann::json::parse(block.substr(block.find("data: ") + 6)).get<std::int64_t>();
        latency.push_back(static_cast<double>(Clock::now().time_since_epoch().count() - sent) / 1000.0);
      }
      cv.notify_all();
      return latency.size() < 2000;
    });
  });
  while (bridge->open_streams() == 0) std::this_thread::sleep_for(1ms);
  for (int i = 0; i < 2000; ++i) {
    bridge->emit("queue", Clock::now().time_since_epoch().count());
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return latency.size() > static_cast<std::size_t>(i); });
  }
  reader.join();
  report("emit to event stream client", latency);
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

void bench_program(const char* what, bool window) {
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
  auto t = Clock::now();
  auto p = platform::start_process(morvane::testing::binary_dir() + "/morvane", {});
  if (!p) return;
  std::string published = world.platform_dir() + "/bridge.json";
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
  std::this_thread::sleep_for(3s);  // the page has loaded by now
  std::printf("%-34s start-up to answering bridge %7.1f ms   resident %6ld KiB\n", what, ready_ms,
              resident_kib((*p)->id()));
  (*p)->interrupt();
  (*p)->wait_for(10s);
  platform::env_unset("DISPLAY");
}

}  // namespace

int main() {
  bench_bridge();
  bench_program("program, headless", false);
  if (std::filesystem::exists("/usr/bin/Xvfb")) bench_program("program, WebKitGTK window shown", true);
  return 0;
}
