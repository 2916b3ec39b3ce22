// Who holds the bridge's connections. Each holds a thread while it is open,
// and the threads are few, so a crowd of clients that never show the token
// (trickling heads, idle sockets reconnecting) must not leave the page without
// one: connections that have not shown the token share a small part of the
// budget, and a new one beyond that part ends the oldest of them. The page's
// own requests carry the token and take the rest. Event streams are held for
// a long time; beyond their own share the oldest stream ends (a reloaded page
// opens a new one). When every thread is taken, the oldest idle connection
// ends, else the oldest token-less one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace morvane::bridge {

enum class ConnectionKind { anonymous, trusted, stream };

struct ConnectionSlot {
  // Set to end the connection; its reads look at it every slice.
  std::atomic<bool> end{false};

 private:
  friend class ConnectionBudget;
  ConnectionKind kind = ConnectionKind::anonymous;
  bool idle = false;
  std::uint64_t since = 0;  // order of the last change: lower is older
};

struct ConnectionShares {
  std::size_t anonymous = 8;
  std::size_t streams = 16;
};

class ConnectionBudget {
 public:
  explicit ConnectionBudget(ConnectionShares shares) : shares_(shares) {}

  // A connection just accepted: token-less until a request shows the token.
  std::shared_ptr<ConnectionSlot> open();
  // What the current request of this connection showed.
  void classify(ConnectionSlot& slot, ConnectionKind kind);
  // Waiting for its next request (idle) or serving one.
  void set_idle(ConnectionSlot& slot, bool idle);
  // Every thread is taken and a connection waits for one.
  void make_room();
  void close(const std::shared_ptr<ConnectionSlot>& slot);
  // The bridge stops: every connection ends, and so does any that comes.
  void end_all();

  std::size_t open_count() const;

 private:
  // Ends the oldest slot that `pick` accepts and that is not ended yet.
  template <class Pick>
  bool end_oldest(const Pick& pick, const ConnectionSlot* spare);
  std::size_t count(ConnectionKind kind) const;

  ConnectionShares shares_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<ConnectionSlot>> slots_;
  std::uint64_t clock_ = 0;
  bool ending_ = false;
};

}  // namespace morvane::bridge
