// A bare TCP connection to the bridge for requests no HTTP client sends: a
// head that trickles, a body that never ends, a socket that stays silent.
// Built on the HTTP library's own socket calls, so it runs wherever it does.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <string_view>

namespace morvane::testing {

class RawConnection {
 public:
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return sock_ != INVALID_SOCKET; }
  // False once the peer no longer takes bytes (closed or reset).
  bool send(std::string_view bytes);
  // What arrives within `limit`, until the peer closes or `limit` passes.
  std::string read_for(std::chrono::milliseconds limit);
  // True when the peer closed (or reset) the connection within `limit`.
  bool closed_within(std::chrono::milliseconds limit);
  // The status of the answer that arrives within `limit` (0: none).
  int status_within(std::chrono::milliseconds limit);

 private:
  socket_t sock_ = INVALID_SOCKET;
  std::string received_;
  bool eof_ = false;
};

}  // namespace morvane::testing
