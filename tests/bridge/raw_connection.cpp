/*
 * Opens one loopback socket and drives it through the HTTP library's stream wrapper. Reads gather
 * in received_, which is never cleared, so each call returns everything so far, and eof_ stays set
 * once the peer is gone. The close and status checks both build on read_for.
 */
#include "bridge/raw_connection.h"

namespace morvane::testing {

using Clock = std::chrono::steady_clock;

RawConnection::RawConnection(int port) {
  httplib::Error error = httplib::Error::Success;
  sock_ = httplib::detail::create_client_socket("127.0.0.1", "127.0.0.1", port, AF_INET, true, nullptr, 5, 0, 1, 0,
                                                5, 0, "", error);
}

RawConnection::~RawConnection() {
  if (connected()) httplib::detail::close_socket(sock_);
}

bool RawConnection::send(std::string_view bytes) {
  bool ok = true;
  httplib::detail::process_client_socket(sock_, 0, 0, 5, 0, [&](httplib::Stream& s) {
    while (ok && !bytes.empty()) {
      ssize_t n = s.write(bytes.data(), bytes.size());
      if (n <= 0) ok = false;
      else bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return ok;
  });
  return ok;
}

std::string RawConnection::read_for(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  // One look waits at most 50 ms for bytes, so a call can overrun its limit by about that much.
  httplib::detail::process_client_socket(sock_, 0, 50'000, 5, 0, [&](httplib::Stream& s) {
    char buf[8192];
    // At least one look, so a zero limit still sees what is there now.
    do {
      if (!s.is_readable()) continue;
      ssize_t n = s.read(buf, sizeof buf);
      if (n <= 0) eof_ = true;
      else received_.append(buf, static_cast<std::size_t>(n));
    } while (!eof_ && Clock::now() < end);
    return true;
  });
  return received_;
}

bool RawConnection::closed_within(std::chrono::milliseconds limit) {
  read_for(limit);
  return eof_;
}

int RawConnection::status_within(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (received_.find("\r\n") == std::string::npos && !eof_ && Clock::now() < end)
    read_for(std::chrono::milliseconds(50));
  // "HTTP/1.1 " takes 9 characters and the code the next 3, hence 12: "HTTP/1.1 413" gives 413.
  if (!received_.starts_with("HTTP/1.1 ") || received_.size() < 12) return 0;
  return std::stoi(received_.substr(9, 3));
}

}  // namespace morvane::testing
