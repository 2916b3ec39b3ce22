// The bridge's HTTP server: the library's request handling over connections
// of our own making (bridge/bridge_connection.h), a thread per connection from
// a pool that grows as connections come (bridge/connection_pool.h), and a
// budget that keeps threads for the page (bridge/connection_budget.h). Its
// handlers learn about the connection they serve through the calls below.
// It takes over, by the library's own virtual for it, the serving of each
// socket the library's listener accepted (its socket calls:
// bridge/httplib_sockets.h).
#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>

#include "bridge/bridge_connection.h"
#include "bridge/connection_budget.h"
#include "bridge/connection_pool.h"

namespace morvane::bridge {

struct ServerLimits {
  ConnectionLimits connection;
  ConnectionShares shares;
  PoolSize pool;
};

class BridgeServer final : public httplib::Server {
 public:
  explicit BridgeServer(ServerLimits limits = {});

  // For the request this thread serves (from a handler only):
  // what it showed, for the budget;
  void classify(ConnectionKind kind);
  // its connection closes once the answer is sent (its body stays unread);
  void close_after_answer();
  // a long answer's client is gone (see ConnectionStream::peer_gone).
  bool peer_gone();
  // Why reading the request failed, as the answer's status (0: no fault).
  int fault_status();

  // Ends every connection (before stop()).
  void end_connections() { budget_.end_all(); }
  std::size_t connection_threads() const { return threads_->load(); }
  std::size_t connections() const { return budget_.open_count(); }

 private:
  bool process_and_close_socket(socket_t sock) override;
  void serve(httplib::Stream& socket, ConnectionSlot& slot);

  ServerLimits limits_;
  ConnectionBudget budget_;
  std::shared_ptr<std::atomic<std::size_t>> threads_ = std::make_shared<std::atomic<std::size_t>>(0);
};

}  // namespace morvane::bridge
