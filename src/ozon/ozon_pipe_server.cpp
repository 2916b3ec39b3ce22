#include "ozon/ozon_pipe_server.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "ozon/ozon_message.h"
#include "ozon/ozon_reply.h"
#include "platform/pipe.h"
#include "platform/pipe_server.h"
#include "text/utf8.h"

namespace morvane {

namespace {

constexpr std::size_t kReadChunk = 8192;

platform::NamedPipeParams pipe_params(const OzonPipeOptions& options) {
  platform::NamedPipeParams params;
  params.client_deadline = options.request_deadline;
  return params;
}

// One request line, ending after its first line feed or at the end of the
// stream. None on a read failure, a time-out or a line over the limit.
std::optional<std::string> read_request_line(platform::NamedPipeInstance& pipe, std::size_t max_line) {
  std::string line;
  for (;;) {
    auto chunk = pipe.read_some(kReadChunk);
    if (!chunk) return std::nullopt;
    if (chunk->empty()) return line;
    std::size_t end = chunk->find('\n');
    // Bytes after the first line feed are not part of the request.
    line.append(*chunk, 0, end == std::string::npos ? chunk->size() : end + 1);
    if (line.size() > max_line) return std::nullopt;
    if (end != std::string::npos) return line;
  }
}

void sleep_unless_stopped(std::chrono::milliseconds delay, const std::stop_token& stop) {
  constexpr std::chrono::milliseconds kStep{50};
  for (auto waited = std::chrono::milliseconds{0}; waited < delay && !stop.stop_requested(); waited += kStep)
    std::this_thread::sleep_for(std::min(kStep, delay - waited));
}

void serve_one_client(platform::NamedPipeInstance& pipe, const OzonPipeOptions& options,
                      const std::stop_token& stop, const PipeLineAnswer& answer) {
  if (!pipe.connect()) return;
  if (stop.stop_requested()) return;  // the stop's own wake-up, or a client that came with it
  auto line = read_request_line(pipe, options.max_line_bytes);
  if (!line || !is_valid_utf8(*line)) return;  // closed without a reply
  std::string reply = answer(*line);
  (void)pipe.write_all(reply);  // a client that went away loses its reply
  (void)pipe.flush();
  (void)pipe.disconnect();
}

// Wakes an instance that waits for a client once a stop is asked for, by
// connecting to it. A thread that looks at the token every few milliseconds
// rather than a std::stop_callback: with MinGW-w64's libstdc++ 12 the
// callback's destructor, on the loop's thread, can wait forever for a
// callback that ran on the stopping thread (its semaphore loses the wake-up).
class StopWaker {
 public:
  StopWaker(std::stop_token stop, std::string name) {
    if (!stop.stop_possible()) return;  // a token nobody can stop needs no waker
    thread_ = std::thread([this, stop = std::move(stop), name = std::move(name)] {
      std::unique_lock lock(mutex_);
      while (!done_ && !stop.stop_requested()) changed_.wait_for(lock, kLook);
      if (done_) return;
      lock.unlock();
      (void)platform::pipe_connect(name);
    });
  }
  ~StopWaker() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  StopWaker(const StopWaker&) = delete;
  StopWaker& operator=(const StopWaker&) = delete;

 private:
  static constexpr std::chrono::milliseconds kLook{5};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

void serve_pipe_lines(const OzonPipeOptions& options, std::stop_token stop, const PipeLineAnswer& answer) {
  const platform::NamedPipeParams params = pipe_params(options);
  // A stop that lands while an instance waits for a client is woken by a
  // client of our own; one that lands before the instance exists finds none
  // to wake, so the instance is made first and the stop looked at after it.
  StopWaker wake(stop, options.name);
  while (!stop.stop_requested()) {
    auto pipe = platform::pipe_create_instance(options.name, params);
    if (!pipe) {
      sleep_unless_stopped(options.retry_delay, stop);
      continue;
    }
    if (stop.stop_requested()) return;
    serve_one_client(**pipe, options, stop, answer);
  }
}

void serve_ozon_pipe(Core& core, const OzonPipeOptions& options, std::stop_token stop) {
  serve_pipe_lines(options, std::move(stop),
                   [&core](const std::string& line) { return ozon::reply_line(ozon::handle_ozon_line(core, line)); });
}

void ozon_pipe_thread_start(std::shared_ptr<Core> core) {
  serve_ozon_pipe(*core, OzonPipeOptions{}, std::stop_token{});
  // The loop only ends when asked to, and nobody asks here.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

}  // namespace morvane
