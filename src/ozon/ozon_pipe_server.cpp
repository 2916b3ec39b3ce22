#include "ozon/ozon_pipe_server.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "ozon/ozon_message.h"
#include "ozon/ozon_pipe_status.h"
#include "ozon/ozon_reply.h"
#include "ozon/pipe_instances.h"
#include "platform/pipe_server.h"
#include "text/utf8.h"

namespace morvane {

namespace {

platform::NamedPipeParams pipe_params(const OzonPipeOptions& options) {
  platform::NamedPipeParams params;
  params.client_deadline = options.request_deadline;
  return params;
}

// One request line, ending after its first line feed or at the end of the
// stream. None on a read failure, a time-out or a line over the limit.
std::optional<std::string> read_request_line(platform::NamedPipeInstance& pipe, std::size_t max_line) {
  auto line = platform::read_line(pipe, max_line, true);
  if (line.end == platform::LineEnd::failed || line.end == platform::LineEnd::too_long) return std::nullopt;
  return std::move(line.text);
}

void sleep_unless_stopped(std::chrono::milliseconds delay, const std::stop_token& stop) {
  constexpr std::chrono::milliseconds kStep{50};
  for (auto waited = std::chrono::milliseconds{0}; waited < delay && !stop.stop_requested(); waited += kStep)
    std::this_thread::sleep_for(std::min(kStep, delay - waited));
}

// Waits for the instance's client; false when the stop came first or the
// connect failed. A loop that can be stopped looks at its stop between
// short waits.
bool wait_for_client(platform::NamedPipeInstance& pipe, const std::stop_token& stop) {
  if (!stop.stop_possible()) return pipe.connect().has_value();
  constexpr std::chrono::milliseconds kLook{50};
  while (!stop.stop_requested()) {
    auto came = pipe.connect_within(kLook);
    if (!came) return false;
    if (*came) return !stop.stop_requested();
  }
  return false;
}

// One client on its own thread: its line, the reply made while no other
// request is handled, and its close, all by its deadline. A client that
// fails, floods or sends no UTF-8 is closed without a reply.
void serve_one_client(platform::NamedPipeInstance& pipe, const OzonPipeOptions& options, std::mutex& answering,
                      const PipeLineAnswer& answer) {
  auto line = read_request_line(pipe, options.max_line_bytes);
  if (!line || !is_valid_utf8(*line)) return;
  std::string reply;
  {
    std::lock_guard lock(answering);
    reply = answer(*line);
  }
  // A client that went away loses its reply; one that never reads it loses
  // it at its deadline.
  if (pipe.write_all(reply)) (void)pipe.wait_for_close();
  (void)pipe.disconnect();
}

// Makes the instances of the loop and tells `availability` when making them
// starts or stops failing.
class InstanceMaker {
 public:
  InstanceMaker(PipeInstances& pipe, const OzonPipeOptions& options, const PipeAvailability& availability)
      : pipe_(pipe), options_(options), availability_(availability) {}

  // A new instance; null after a failure, once the retry delay has passed.
  std::unique_ptr<platform::NamedPipeInstance> make(const std::stop_token& stop) {
    auto instance = pipe_.make();
    if (!instance) {
      if (!unavailable_ && availability_) availability_(&instance.error());
      unavailable_ = true;
      sleep_unless_stopped(options_.retry_delay, stop);
      return nullptr;
    }
    if (unavailable_ && availability_) availability_(nullptr);
    unavailable_ = false;
    return std::move(*instance);
  }

  // The next instance while one has its client and is not yet handed off:
  // null when no room is left beside that client or the instance cannot be
  // made (the loop then makes it as usual, and reports a failure).
  std::unique_ptr<platform::NamedPipeInstance> make_next() {
    if (!pipe_.room_beside_one()) return nullptr;
    auto instance = pipe_.make();
    return instance ? std::move(*instance) : nullptr;
  }

 private:
  PipeInstances& pipe_;
  const OzonPipeOptions& options_;
  const PipeAvailability& availability_;
  bool unavailable_ = false;  // the last creation failed
};

}  // namespace

void serve_pipe_lines(const OzonPipeOptions& options, std::stop_token stop, const PipeLineAnswer& answer,
                      const PipeAvailability& availability) {
  // Several clients are served at once, each within its deadline, so clients
  // that connect and stay silent (or never read their reply) hold only their
  // own instance while the next client finds one waiting; the requests
  // themselves are handled one after another.
  std::mutex answering;
  PipeInstances pipe(options.name, pipe_params(options), options.max_clients);
  InstanceMaker maker(pipe, options, availability);
  auto serve = [&](platform::NamedPipeInstance& client) { serve_one_client(client, options, answering, answer); };
  std::unique_ptr<platform::NamedPipeInstance> waiting;  // made, no client yet
  while (!stop.stop_requested()) {
    if (!waiting) {
      if (!pipe.wait_for_room(stop)) break;
      waiting = maker.make(stop);
      if (!waiting) continue;
    }
    if (!wait_for_client(*waiting, stop)) {
      pipe.drop(std::move(waiting));
      continue;
    }
    auto connected = std::move(waiting);
    // The next instance waits before this client is served: a short exchange
    // can end, and close its instance, before this thread runs again, and
    // with no instance the name is gone and a client coming then is told that
    // nobody serves it.
    waiting = maker.make_next();
    pipe.serve(std::move(connected), serve);
  }
  if (waiting) pipe.drop(std::move(waiting));
}

void serve_ozon_pipe(Core& core, const OzonPipeOptions& options, std::stop_token stop) {
  serve_pipe_lines(
      options, std::move(stop),
      [&core](const std::string& line) { return ozon::reply_line(ozon::handle_ozon_line(core, line)); },
      [&core, &options](const platform::OsError* failure) {
        if (failure)
          show_ozon_pipe_unavailable(core, options.name, *failure);
        else
          clear_ozon_pipe_unavailable(core);
      });
}

void ozon_pipe_thread_start(std::shared_ptr<Core> core) {
  serve_ozon_pipe(*core, OzonPipeOptions{}, std::stop_token{});
  // The loop only ends when asked to, and nobody asks here.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

}  // namespace morvane
