// Round trip of one "ping" through the native-messaging relay and the Ozon
// pipe server: 1,000 messages, each timed from the relay taking the body to
// the relay holding the reply; median and 99th percentile. Then the same
// pings through one host process of the built program, as a browser sends
// them, for the mean and how many found the pipe between two instances.
// Floors, measured beside them in turn: for a relayed ping, the same line to
// a bare line echo over the same kind of pipe (bare_pipe_echo.h); for the
// host process, a bare host that answers each ping itself.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bare_pipe_echo.h"
#include "interleaved.h"
#include "support/build_tree.h"
#include "support/test_world.h"
#include "core/core.h"
#include "ozon/native_host.h"
#include "ozon/ozon_pipe_server.h"
#include "platform/env.h"
#include "platform/posix/pipe_path.h"
#include "platform/harness.h"
#include "stats/stats_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace morvane;

constexpr int kMessages = 1000;
const std::string kPing = R"({"requestId":1,"type":"ping"})";
const std::string kReply = R"({"ok":true,"replyTo":1,"status":"connected","version":1})";


// The relay does not retry; a message starts once the next instance listens.
void wait_for_instance(const std::string& name = kOzonPipeName) {
  const std::string path = platform::posix::pipe_socket_path(name);
  while (!fs::exists(fs::symlink_status(path))) std::this_thread::yield();
}

double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

std::string frame(const std::string& body) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((body.size() >> (8 * i)) & 0xFF);
  return out + body;
}

int count_replies(const std::string& out, const std::string& wanted) {
  int n = 0;
  for (std::size_t at = 0; at + 4 <= out.size();) {
    std::size_t len = 0;
    for (int i = 0; i < 4; ++i) len |= static_cast<std::size_t>(static_cast<unsigned char>(out[at + static_cast<std::size_t>(i)])) << (8 * i);
    n += out.compare(at + 4, len, wanted) == 0;
    at += 4 + len;
  }
  return n;
}

}  // namespace

int main() {
  morvane::testing::TestWorld world;
  auto core = make_core(CoreInit{Settings{}, nullptr, std::move(*open_memory_stats_db()), {}, ""});
  auto served = std::make_shared<std::atomic<bool>>(false);
  std::jthread server([core, served](std::stop_token stop) {
    serve_ozon_pipe(*core, OzonPipeOptions{}, stop);
    *served = true;
  });

  bench::BarePipeEcho echo("morvane-bench-echo", kReply + "\n");
  const std::string ping_line = kPing + "\n";
  // Rounds of a few pings on each, every ping's time kept for the spread.
  constexpr int kPingsPerRound = 10;
  bench::Interleaved pings;
  std::vector<double> each;
  int wrong = 0;
  const auto relayed_us = [&] {
    wait_for_instance();
    const auto t0 = Clock::now();
    std::string reply = native_host_reply(kPing);
    const double took = us(Clock::now() - t0);
    wrong += reply != kReply;
    return took;
  };
  const auto echoed_us = [&] {
    wait_for_instance(echo.name());
    const auto t0 = Clock::now();
    std::string reply = bench::pipe_exchange(echo.name(), ping_line);
    const double took = us(Clock::now() - t0);
    wrong += reply != kReply + "\n";
    return took;
  };
  for (int i = 0; i < kMessages / kPingsPerRound; ++i)
    pings.round([&] { return bench::mean_of(kPingsPerRound, relayed_us, &each); },
                [&] { return bench::mean_of(kPingsPerRound, echoed_us); });
  std::printf("relay + server, %d pings: median %.1f us, p99 %.1f us, max %.1f us, wrong replies %d;\n"
              "  rounds of %d, mean per ping: %s\n",
              kMessages, bench::quantile(each, 0.5), bench::quantile(each, 0.99), bench::quantile(each, 1.0), wrong,
              kPingsPerRound, pings.summary("us").c_str());

  // Rounds of one host process each, the program's beside the bare host's.
  constexpr int kRounds = 10, kPerProcess = kMessages / kRounds;
  std::string input;
  for (int i = 0; i < kPerProcess; ++i) input += frame(kPing);
  const std::string dir = morvane::testing::binary_dir();
  int answered = 0, bare_answered = 0;
  bench::Interleaved hosts;
  const auto host_us = [&](const std::string& program, const std::vector<std::string>& args, int& connected) {
    wait_for_instance();
    const auto t0 = Clock::now();
    auto run = platform::run_process(program, args, input);
    const double total = us(Clock::now() - t0);
    if (!run) {
      std::fprintf(stderr, "cannot run the host: %s\n", run.error().text().c_str());
      return -1.0;
    }
    connected += count_replies(run->out, kReply);
    return total / kPerProcess;
  };
  for (int r = 0; r < kRounds; ++r)
    if (!hosts.round([&] { return host_us(dir + "/morvane", {"--native-messaging-host"}, answered); },
                     [&] { return host_us(dir + "/bench_floor_echo_host", {}, bare_answered); }))
      return 1;
  std::printf("one host process of %d pings, %d rounds: per message %s; %d connected, %d found no instance "
              "(floor: a bare host that answers itself, %d answered)\n",
              kPerProcess, kRounds, hosts.summary("us").c_str(), answered, kRounds * kPerProcess - answered,
              bare_answered);

  // The stop may land while an instance waits (a ping wakes it) or between
  // two instances (the loop then ends by itself): ping until it has ended.
  server.request_stop();
  while (!*served) {
    (void)native_host_reply(kPing);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return wrong == 0 ? 0 : 1;
}
