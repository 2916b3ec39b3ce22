// The single-instance guard of platform/single_instance.h, the same on every
// backend: the seat and the connection are the backend's
// (platform/instance_seat.h), the line is instance_line.h's. The primary
// serves later launches on a thread of its own, one at a time; a later
// launch tries to hand over until its deadline.
#include "platform/single_instance.h"

#include <chrono>
#include <optional>
#include <thread>

#include "platform/byte_stream.h"
#include "platform/instance_line.h"
#include "platform/instance_seat.h"

namespace morvane::platform {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using instance_seat::Seat;

// How long a later launch tries to hand over (the primary may still be
// starting: its listener appears shortly after its seat) before it gives up.
constexpr auto kHandOverDeadline = 5s;
// The pause between two attempts of a later launch.
constexpr auto kHandOverPause = 50ms;

// One line without its line feed; none when the peer closes before the line
// feed, fails, runs into the deadline or floods.
std::optional<std::string> whole_line(ByteStream& peer) {
  auto line = read_line(peer, instance_line::kMaxLine, false);
  if (line.end != LineEnd::line_feed) return std::nullopt;
  return std::move(line.text);
}

// One later launch's line, answered; none when the client was silent,
// stopped or flooding (dropped unanswered).
std::optional<SecondLaunch> take_launch(ByteStream& client) {
  auto line = whole_line(client);
  if (!line) return std::nullopt;
  if (client.write_all("ok\n"))
    // Until the client has read the answer and closed: a Windows pipe loses
    // what it has not read once the connection ends.
    (void)read_until_closed(client);
  return instance_line::read(*line);
}

class Guard final : public InstanceGuard {
 public:
  Guard(std::unique_ptr<Seat> seat, std::function<void(SecondLaunch)> on_second,
        std::chrono::milliseconds serve_deadline)
      : seat_(std::move(seat)), serve_deadline_(serve_deadline) {
    thread_ = std::thread([this, on_second = std::move(on_second)] { serve(on_second); });
  }
  // Every wait of the serving thread ends on the seat's stop, so the program
  // quits at once, whatever clients hold the connection.
  ~Guard() override {
    seat_->stop();
    thread_.join();
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  void serve(const std::function<void(SecondLaunch)>& on_second) {
    while (auto client = seat_->next_launch(serve_deadline_)) {
      auto launch = take_launch(*client);
      client.reset();  // the connection ends before the launch is acted on
      if (launch) on_second(std::move(*launch));
    }
  }

  std::unique_ptr<Seat> seat_;
  std::chrono::milliseconds serve_deadline_;
  std::thread thread_;
};

// One attempt: true when the primary answered "ok" by the deadline.
bool try_hand_over(std::string_view identifier, const std::string& line, Clock::time_point deadline) {
  auto primary = instance_seat::reach_primary(identifier, deadline);
  if (!primary || !primary->write_all(line)) return false;
  auto ack = whole_line(*primary);
  return ack && *ack == "ok";
}

std::expected<InstanceResult, std::string> hand_over(std::string_view identifier, const SecondLaunch& launch) {
  const std::string line = instance_line::write(launch);
  const auto deadline = Clock::now() + kHandOverDeadline;
  while (Clock::now() < deadline) {
    if (try_hand_over(identifier, line, deadline)) return InstanceResult{InstanceRole::handed_over, nullptr};
    std::this_thread::sleep_for(kHandOverPause);
  }
  return std::unexpected("the running instance did not answer within 5 s");
}

}  // namespace

std::expected<InstanceResult, std::string> acquire_single_instance(
    std::string_view identifier, const SecondLaunch& launch, std::function<void(SecondLaunch)> on_second,
    std::chrono::milliseconds serve_deadline) {
  auto seat = instance_seat::take_seat(identifier);
  if (!seat) return std::unexpected(seat.error());
  if (!*seat) return hand_over(identifier, launch);
  auto guard = std::make_unique<Guard>(std::move(*seat), std::move(on_second), serve_deadline);
  return InstanceResult{InstanceRole::primary, std::move(guard)};
}

}  // namespace morvane::platform
