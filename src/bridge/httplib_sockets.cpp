/*
 * Wraps the library's detail functions, turning one duration into the separate seconds and
 * microseconds they take.
 */
#include "bridge/httplib_sockets.h"

namespace morvane::bridge {

namespace {

struct Wait {
  time_t sec, usec;
};

// 2'500'000 microseconds become 2 seconds and 500'000 microseconds.
Wait split(std::chrono::microseconds d) {
  return {static_cast<time_t>(d.count() / 1'000'000), static_cast<time_t>(d.count() % 1'000'000)};
}

}  // namespace

void serve_socket(socket_t sock, std::chrono::microseconds read_wait, std::chrono::microseconds write_wait,
                  const std::function<void(httplib::Stream&)>& serve) {
  const Wait r = split(read_wait), w = split(write_wait);
  httplib::detail::process_client_socket(sock, r.sec, r.usec, w.sec, w.usec, [&](httplib::Stream& stream) {
    serve(stream);
    return true;
  });
}

bool readable_now(socket_t sock) {
  // Zero time-outs make the look return at once; it reads nothing, so waiting bytes stay for the
  // next reader.
  return httplib::detail::process_client_socket(sock, 0, 0, 0, 0,
                                                [](httplib::Stream& now) { return now.is_readable(); });
}

void close_socket(socket_t sock) { httplib::detail::close_socket(sock); }

}  // namespace morvane::bridge
