/*
 * Puts a deadline and byte budgets between the HTTP library and a socket. The library pulls bytes
 * through read(), which serves them from buffer_ and refills it by fill() when it is empty;
 * begin_request() and begin_body() set the budget for the part that comes next. A fault, once set,
 * is not cleared and fails each later read, so the serving loop can ask for it afterwards.
 */
#include "bridge/bridge_connection.h"

#include <algorithm>
#include <cstring>

#include "bridge/httplib_sockets.h"

namespace morvane::bridge {

ConnectionStream::ConnectionStream(httplib::Stream& socket, const ConnectionLimits& limits,
                                   const std::atomic<bool>& end)
    : socket_(socket), limits_(limits), ended_(end), buffer_(std::max<std::size_t>(4 * CPPHTTPLIB_RECV_BUFSIZ, 16384)) {}

void ConnectionStream::begin_request(Clock::time_point started) {
  deadline_ = started + limits_.request_deadline;
  left_ = limits_.head_bytes;
  in_body_ = false;
}

void ConnectionStream::begin_body() {
  left_ = limits_.body_bytes;
  in_body_ = true;
}

bool ConnectionStream::await_request() {
  // The start of this request may have come in the same socket read as the end of the last one.
  if (buffered()) return true;
  ssize_t n = fill(Clock::now() + limits_.idle_limit);
  if (n > 0) return true;
  // An idle connection that ends or times out closes quietly.
  fault_ = ConnectionFault::ended;
  return false;
}

bool ConnectionStream::peer_gone() const {
  if (buffered()) return true;
  // A look at the socket that waits for nothing: readable now means the
  // client closed, reset or wrote.
  return readable_now(socket_.socket());
}

bool ConnectionStream::is_readable() const { return buffered() || socket_.is_readable(); }

ssize_t ConnectionStream::read(char* ptr, std::size_t size) {
  if (fault_ != ConnectionFault::none) return -1;
  // A head of exactly head_bytes is no fault; asking for one byte more is.
  if (left_ == 0) {
    fault_ = in_body_ ? ConnectionFault::body_too_large : ConnectionFault::head_too_large;
    return -1;
  }
  if (!buffered()) {
    ssize_t n = fill(deadline_);
    if (n <= 0) return n;
  }
  // With 300 bytes asked for, 500 buffered and 200 left in the budget, 200 are given and the next
  // read faults.
  std::size_t take = std::min({size, end_ - at_, left_});
  std::memcpy(ptr, buffer_.data() + at_, take);
  at_ += take;
  left_ -= take;
  return static_cast<ssize_t>(take);
}

ssize_t ConnectionStream::fill(Clock::time_point deadline) {
  for (;;) {
    if (ended_.load()) {
      fault_ = ConnectionFault::ended;
      return -1;
    }
    if (Clock::now() >= deadline) {
      fault_ = ConnectionFault::timed_out;
      return -1;
    }
    if (!socket_.is_readable()) continue;  // one slice passed
    ssize_t n = socket_.read(buffer_.data(), buffer_.size());
    if (n > 0) {
      at_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    // A close or a socket error sets no fault, and the buffer stays empty.
    return n;
  }
}

}  // namespace morvane::bridge
