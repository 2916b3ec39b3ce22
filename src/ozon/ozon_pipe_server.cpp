#include "ozon/ozon_pipe_server.h"

#include <optional>
#include <string_view>
#include <thread>

#include "ozon/ozon_message.h"
#include "ozon/ozon_reply.h"
#include "platform/pipe_server.h"
#include "text/utf8.h"

namespace morvane {

namespace {

constexpr std::size_t kReadChunk = 8192;

platform::NamedPipeParams pipe_params(const OzonPipeOptions& options) {
  platform::NamedPipeParams params;
  params.io_timeout = options.idle_timeout;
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

void serve_one_client(Core& core, platform::NamedPipeInstance& pipe, const OzonPipeOptions& options) {
  if (!pipe.connect()) return;
  auto line = read_request_line(pipe, options.max_line_bytes);
  if (!line || !is_valid_utf8(*line)) return;  // closed without a reply
  std::string reply = ozon::reply_line(ozon::handle_ozon_line(core, *line));
  (void)pipe.write_all(reply);  // a client that went away loses its reply
  (void)pipe.flush();
  (void)pipe.disconnect();
}

}  // namespace

void serve_ozon_pipe(Core& core, const OzonPipeOptions& options, std::stop_token stop) {
  const platform::NamedPipeParams params = pipe_params(options);
  while (!stop.stop_requested()) {
    auto pipe = platform::pipe_create_instance(options.name, params);
    if (!pipe) {
      sleep_unless_stopped(options.retry_delay, stop);
      continue;
    }
    serve_one_client(core, **pipe, options);
  }
}

void ozon_pipe_thread_start(std::shared_ptr<Core> core) {
  std::stop_source never;
  serve_ozon_pipe(*core, OzonPipeOptions{}, never.get_token());
  // The loop only ends when asked to, and nobody asks here.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

}  // namespace morvane
