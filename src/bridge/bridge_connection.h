// One connection of the bridge as the HTTP library reads it. A client may
// hold a connection thread by sending a byte now and then, or by sending
// nothing at all, and may send a head or a body without end; so each request
// has one deadline for its head and body together, counted from its first
// byte (from the accept for a connection's first request), and a budget of
// bytes for its head and one for its body. A read past either ends the
// connection, as does the bridge ending it to make room for others.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <vector>

namespace morvane::bridge {

struct ConnectionLimits {
  std::chrono::milliseconds request_deadline{10'000};
  // How long an open connection may wait for its next request.
  std::chrono::milliseconds idle_limit{5'000};
  std::size_t head_bytes = 64 * 1024;
  // The body's bytes on the wire: a chunked body's framing counts too.
  std::size_t body_bytes = (std::size_t{1} << 20) + 64 * 1024;
  // How often a waiting read looks at its deadline and at being ended.
  std::chrono::milliseconds slice{100};
};

enum class ConnectionFault { none, timed_out, head_too_large, body_too_large, ended };

class ConnectionStream final : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  // `socket` reads with a time-out of one slice; `end` is set by whoever
  // ends the connection.
  ConnectionStream(httplib::Stream& socket, const ConnectionLimits& limits, const std::atomic<bool>& end);

  // A new request whose first byte came (or whose connection was accepted)
  // at `started`: its head is read next.
  void begin_request(Clock::time_point started);
  // The head is read; its body, if any, is next.
  void begin_body();
  // Waits at most the idle limit for the first byte of the next request.
  bool await_request();
  ConnectionFault fault() const { return fault_; }

  // For a response that runs long (an event stream): the client has closed or
  // reset the connection, or sent something it has no reason to send now.
  bool peer_gone() const;

  bool is_readable() const override;
  bool is_writable() const override { return socket_.is_writable(); }
  ssize_t read(char* ptr, std::size_t size) override;
  ssize_t write(const char* ptr, std::size_t size) override { return socket_.write(ptr, size); }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    socket_.get_remote_ip_and_port(ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override { socket_.get_local_ip_and_port(ip, port); }
  socket_t socket() const override { return socket_.socket(); }

 private:
  // Waits, a slice at a time, until the socket has something or the deadline
  // passes; then reads what there is into the buffer.
  ssize_t fill(Clock::time_point deadline);
  bool buffered() const { return at_ < end_; }

  httplib::Stream& socket_;
  ConnectionLimits limits_;
  const std::atomic<bool>& ended_;
  // Larger than the library's own read buffer, so its reads go to the socket
  // directly and nothing waits unseen in its buffer.
  std::vector<char> buffer_;
  std::size_t at_ = 0, end_ = 0;
  Clock::time_point deadline_{};
  std::size_t left_ = 0;
  bool in_body_ = false;
  ConnectionFault fault_ = ConnectionFault::none;
};

}  // namespace morvane::bridge
